#include "device/volumes.h"

#include <gtest/gtest.h>

#include "tests/device/tool_bench.h"

namespace {

constexpr std::int64_t MiB = 1048576;

class UsbVolumes : public ::testing::Test {
  protected:
    void SetUp() override {
        bench.prints("df",
                     "Filesystem     1K-blocks  Used Available Use% Mounted on\n"
                     "/dev/root           8000  8000         0 100% /\n"
                     "/dev/sda1           1000    10       990   1% /tmp/mnt/sda1\n"
                     "/dev/sdb1           2000  2000         0 100% /tmp/mnt/sdb1\n");
    }
    ToolBench bench;
    std::vector<HVS::USBVolume> out = std::vector<HVS::USBVolume>(2);  // left from before
};

TEST_F(UsbVolumes, AreListedInTheToolsOrderWithTheSizesOfTheirMounts) {
    bench.prints("nasctl_samba",
                 "2 500 100\n"
                 "1 Data ext4 ok USB_1 /tmp/mnt/sda1/\n"
                 "2 Full vfat ok USB_2 /tmp/mnt/sdb1/\n"
                 "3 Loose ntfs ok USB_3 /tmp/mnt/sdc1/\n");
    const struct {
        const char *id, *name, *drive, *fs_path;
        std::int64_t capacity, free;
    } expected[] = {
        {"usb0", "Data", "USB_1", "/tmp/mnt/sda1", 1000 * 1024, 990 * 1024},
        {"usb1", "Full", "USB_2", "/tmp/mnt/sdb1", 2000 * 1024, 0},
        {"usb2", "Loose", "USB_3", "/tmp/mnt/sdc1", 500 * MiB, 100 * MiB},
    };
    for (int call = 0; call < 2; ++call) {  // every call numbers from usb0 again
        ASSERT_TRUE(HVS::get_usb_volumes(out));
        ASSERT_EQ(out.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(out[i].id, expected[i].id);
            EXPECT_EQ(out[i].name, expected[i].name);
            EXPECT_EQ(out[i].drive, expected[i].drive);
            EXPECT_EQ(out[i].fs_path, expected[i].fs_path);
            EXPECT_EQ(out[i].capacity, expected[i].capacity) << out[i].fs_path;
            EXPECT_EQ(out[i].free, expected[i].free) << out[i].fs_path;
        }
    }
}

TEST_F(UsbVolumes, AreNoneWithoutAHeaderOrAVolumeLine) {
    const char* outputs[] = {"2 500 100\n", "no volumes\n", ""};
    for (const char* output : outputs) {
        bench.prints("nasctl_samba", output);
        out.resize(2);
        EXPECT_FALSE(HVS::get_usb_volumes(out)) << output;
        EXPECT_TRUE(out.empty()) << output;
    }
}

TEST_F(UsbVolumes, TakeTheHeaderSizesWhenDfCannotRun) {
    bench.install("df", "exit 1");
    bench.prints("nasctl_samba", "2 500 100\n1 Data ext4 ok USB_1 /tmp/mnt/sda1/\n");
    ASSERT_TRUE(HVS::get_usb_volumes(out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].capacity, 500 * MiB);
    EXPECT_EQ(out[0].free, 100 * MiB);
}

}  // namespace
