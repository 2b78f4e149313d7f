#pragma once
// The device's fixed paths, all in one place.
//
// On a router QVAGENT_ROOT is unset and each path is the one listed in device_paths.cpp. When it
// is set, every path lies under that folder instead ("$QVAGENT_ROOT/var/run/qvagentd.pid"), so
// tests and trials need no root and leave the machine alone. The variable is read at every call.
// Thread-safe as long as nobody changes the environment meanwhile.

#include <string>

enum class fixed_path {
    pid_file,
    log_file,
    log_folder,
    token_folder,
    run_server_script,
    downloader_program,
    net_class_folder,  ///< the kernel's folder of network interfaces, ending in "/"
};

/// The path of `which`, under QVAGENT_ROOT when that is set.
std::string device_path(fixed_path which);
