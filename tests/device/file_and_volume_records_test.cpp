// The records that the volume listing, the LAN and local-access facts and the file operations
// write, word for word and in the order of their steps.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "device/facts/volumes.h"
#include "device/files/directory_listing.h"
#include "device/files/file_operations.h"
#include "device/files/folder_copy.h"
#include "device/shares/share_check.h"
#include "device/users/local_access.h"
#include "qvagent/device_facts.h"
#include "tests/device/record_checks.h"
#include "tests/support/file_contents.h"

namespace {

namespace fs = boost::filesystem;

// A path as a record writes a path value.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

TEST(DeviceRecords, VolumeListingShowsTheToolsOutputAndEachVolumeWithItsSizes) {
    run_apart([](const ScratchRouter& router) {
        router.replace_tool("df", "exit 1");
        router.replace_tool("nasctl_samba",
                            "printf '2 500 100\\n1 Data vfat 0 C:\\\\ /tmp/mnt/sda1/\\n'");
        std::vector<HVS::USBVolume> volumes;
        HVS::get_usb_volumes(volumes);
        router.replace_tool("nasctl_samba", "printf '7 500  \\n'");
        HVS::get_usb_volumes(volumes);
        router.replace_tool("nasctl_samba", "exit 1");
        HVS::get_usb_volumes(volumes);
        return messages{
            "samba output  --------- ",
            "found header in smb conf output 2 500 100",
            "after regex creation",
            "share_num:1",
            "1:Data C:\\ /tmp/mnt/sda1 with sizes: 104857600 : 524288000",
            "samba output  --------- ",
            "found header in smb conf output 7 500 ",
            "cannot do lexical_cast",
            "after regex creation",
            "samba output  --------- ",
            "Cannot find header!",
        };
    });
}

TEST(DeviceRecords, LanAndLocalAccessSayWhatTheyCannotFind) {
    run_apart([](const ScratchRouter& router) {
        router.replace_tool("ifconfig", "exit 1");
        const std::string answer = HVS::get_discovery_responce();
        fs::remove(router.path("opt/qvagent/run_server.sh"));
        HVS::start_nas_service();
        router.set_nvram("quorvane_fetch_url", "192.0.2.10/fetch");
        HVS::set_porvik_allow_origin();
        router.replace_tool("pidof", "exit 1");
        HVS::restart_remote();
        return messages{
            "Cannot get IP address and mask for LAN interface br0",
            "discovery responce: " + answer,
            "Cannot locate run_server file",
            "Invalid quorvane_fetch_url! Cannot parse it.",
            "Remote is not running, so we won't restart it",
        };
    });
}

TEST(DeviceRecords, FileOperationsSayWhereTheyLookAndWhyTheyRefuse) {
    run_apart([](const ScratchRouter& router) {
        const std::string music = router.volume(0) + "/music";
        const std::string photos = router.volume(0) + "/photos";
        const std::string outside = router.path("outside");
        fs::create_directories(outside);
        write_file(outside + "/secret", "secret");
        write_file(music + "/song", "s");
        fs::create_directories(music + "/album");
        fs::create_directories(photos + "/album");
        fs::create_symlink(outside, music + "/out");
        ::mkfifo((music + "/pipe").c_str(), 0600);

        HVS::rename_file(outside + "/secret", "x");
        HVS::rename_file(music + "/missing", "x");
        HVS::rename_file(music + "/song", "out/x");
        HVS::rename_file(music + "/song", "album");
        HVS::rename_file(music, "renamed");
        HVS::delete_files({"secret"}, outside);
        HVS::copy_files({"secret"}, outside, music);
        HVS::copy_files({"song"}, music, outside);
        HVS::copy_files({"song"}, music, music);
        HVS::copy_files({"pipe"}, music, photos);
        HVS::copy_files({"album"}, music, photos);
        HVS::copy_files({"album"}, music, outside);
        HVS::move_files({"secret"}, outside, music);
        HVS::move_files({"song"}, music, outside);
        HVS::move_files({"album"}, music, music + "/album");
        HVS::create_directory(outside + "/new");
        std::vector<HVS::File> listed;
        HVS::get_file_list(music + "/album", listed);
        return messages{
            "Cannot rename file - old path " + outside + "/secret has no read permissions",
            "old path doesn't exist",
            "Cannot rename file - new name is not the name of one entry",
            "newPath : " + quoted(music + "/album") + " parent path is " + quoted(music),
            "new path exists!",
            "Cannot rename file - old path " + music + " is or holds a share's folder",
            "Cannot delete file - path " + quoted(outside) + " has no read permissions",
            "Cannot copy file - path " + quoted(outside) + " has no read permissions",
            "Cannot copy file - destionation path " + quoted(outside) + " has no read permissions",
            "Try to check file: " + quoted(music + "/song (1)"),
            "Error copying files: Operation not supported",
            "Try to check path: " + quoted(photos + "/album (1)"),
            "newPath can be " + quoted(photos + "/album (1)"),
            "Cannot copy file - destionation path " + quoted(outside) + " has no read permissions",
            "Cannot move file - source file " + quoted(outside) + " has no read permissions",
            "Cannot move file - destionation path " + quoted(outside) + " has no read permissions",
            "Error moving file: Invalid argument",
            "Cannot make dir - destionation path " + quoted(outside) + " has no read permissions",
        };
    });
}

}  // namespace
