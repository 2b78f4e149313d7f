// The preview of a file, which this device does not make.

#include "device/files/file_operations.h"

namespace HVS {

std::string get_preview(const std::string&, const std::string&, const std::string&) { return ""; }

}  // namespace HVS
