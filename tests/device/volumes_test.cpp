#include "device/facts/volumes.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_router.h"

namespace {

constexpr std::int64_t MiB = 1048576;

class UsbVolumes : public ScratchRouterTest {
  protected:
    std::vector<HVS::USBVolume> out = std::vector<HVS::USBVolume>(2);  // left from before
};

TEST_F(UsbVolumes, AreTheRoutersVolumesInItsOrder) {
    ASSERT_TRUE(HVS::get_usb_volumes(out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].id, "usb0");
    EXPECT_EQ(out[0].name, "USB_DISK_1");
    EXPECT_EQ(out[0].drive, "C:\\");
    EXPECT_EQ(out[0].fs_path, router.volume(0));
    EXPECT_EQ(out[1].id, "usb1");
    EXPECT_EQ(out[1].drive, "D:\\");
    EXPECT_EQ(out[1].fs_path, router.volume(1));
    EXPECT_GT(out[0].capacity, 0);
}

TEST_F(UsbVolumes, TakeTheSizesOfTheMountsThatHoldThem) {
    router.replace_tool("df",
                        "cat <<'END'\n"
                        "Filesystem     1K-blocks  Used Available Use% Mounted on\n"
                        "/dev/root           8000  8000         0 100% /\n"
                        "/dev/sda1           1000    10       990   1% /tmp/mnt/sda1\n"
                        "/dev/sdb1           2000  2000         0 100% /tmp/mnt/sdb1\n"
                        "END");
    router.replace_tool("nasctl_samba",
                        "cat <<'END'\n"
                        "3 500 100\n"
                        "1 Data vfat 0 C:\\ /tmp/mnt/sda1/\n"
                        "2 Full vfat 0 D:\\ /tmp/mnt/sdb1/\n"
                        "3 Loose vfat 0 E:\\ /tmp/mnt/sdc1/\n"
                        "END");
    const struct {
        const char *id, *name, *fs_path;
        std::int64_t capacity, free;
    } expected[] = {
        {"usb0", "Data", "/tmp/mnt/sda1", 1000 * 1024, 990 * 1024},
        {"usb1", "Full", "/tmp/mnt/sdb1", 2000 * 1024, 0},
        {"usb2", "Loose", "/tmp/mnt/sdc1", 500 * MiB, 100 * MiB},
    };
    for (int call = 0; call < 2; ++call) {  // every call numbers from usb0 again
        ASSERT_TRUE(HVS::get_usb_volumes(out));
        ASSERT_EQ(out.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(out[i].id, expected[i].id);
            EXPECT_EQ(out[i].name, expected[i].name);
            EXPECT_EQ(out[i].fs_path, expected[i].fs_path);
            EXPECT_EQ(out[i].capacity, expected[i].capacity) << out[i].fs_path;
            EXPECT_EQ(out[i].free, expected[i].free) << out[i].fs_path;
        }
    }
}

TEST_F(UsbVolumes, AreNoneWithoutAHeaderOrAVolumeLine) {
    const char* bodies[] = {"echo '2 500 100'", "echo 'no volumes'", "exit 1"};
    for (const char* body : bodies) {
        router.replace_tool("nasctl_samba", body);
        out.resize(2);
        EXPECT_FALSE(HVS::get_usb_volumes(out)) << body;
        EXPECT_TRUE(out.empty()) << body;
    }
}

TEST_F(UsbVolumes, TakeTheHeaderSizesWhenDfCannotRun) {
    router.replace_tool("df", "exit 1");
    router.replace_tool("nasctl_samba",
                        "printf '1 500 100\\n1 Data vfat 0 C:\\\\ /tmp/mnt/sda1/\\n'");
    ASSERT_TRUE(HVS::get_usb_volumes(out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].capacity, 500 * MiB);
    EXPECT_EQ(out[0].free, 100 * MiB);
}

}  // namespace
