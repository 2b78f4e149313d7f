// The plain records that the device services hand to the commands.

#include "device/records.h"

namespace HVS {

std::string File::get_type(Type type) {
    switch (type) {
        case TYPE_FILE:
            return "f";
        case TYPE_DIRECTORY:
            return "d";
    }
    return "";
}

}  // namespace HVS
