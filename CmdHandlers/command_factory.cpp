#include "CmdHandlers/fsCmd.h"
#include "CmdHandlers/pvlCmd.h"
#include "CmdHandlers/sysCmd.h"
#include "core/BaseCmd.h"
#include "core/Log.h"

namespace {

struct family_entry {
    const char* family;
    BaseCmd* (*make)();
};

template <class Command>
BaseCmd* make_command() {
    return new Command();
}

const family_entry families[] = {
    {"pvl", make_command<pvlCmd>},
    {"fs", make_command<fsCmd>},
    {"sys", make_command<sysCmd>},
};

}  // namespace

BaseCmd* BaseCmd::Create(const std::string& family) {
    for (const auto& entry : families) {
        if (family == entry.family) return entry.make();
    }
    LOG(error) << "Unknown command: " << family;
    return new pvlCmd();
}
