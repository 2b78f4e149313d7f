// The share test's normalisation of a path, with the record that shows it.

#include "core/Log.h"
#include "device/paths/lexical_paths.h"

namespace HVS {

std::string get_real_path(const std::string& path) {
    std::string normal = lexically_normal_path(path);
    LOG(debug) << "get_real_path input: \"" << path << "\" and output \"" << normal << "\"";
    return normal;
}

}  // namespace HVS
