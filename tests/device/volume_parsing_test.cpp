#include <gtest/gtest.h>

#include "device/facts/volumes.h"

namespace {

using HVS::volumes::parse_df_entries;
using HVS::volumes::parse_volume_lines;

constexpr std::int64_t MiB = 1048576;

TEST(VolumeLines, GiveOneVolumePerLineNumberedFromZero) {
    const auto listing = parse_volume_lines(
        "2 500 100\n"
        "1 Data ext4 ok USB_Storage_1 /tmp/mnt/sda1/\n"
        "2 My Backup vfat ok USB_Storage_2 /tmp/mnt/sdb1/\n"
        "3 Photos ntfs ok USB_Storage_3 /tmp/mnt/sdc1x\n");

    ASSERT_TRUE(listing.header);
    ASSERT_EQ(listing.lines.size(), 3u);
    const struct {
        const char *number, *id, *name, *drive, *fs_path;
    } expected[] = {
        {"1", "usb0", "Data", "USB_Storage_1", "/tmp/mnt/sda1"},
        {"2", "usb1", "My Backup", "USB_Storage_2", "/tmp/mnt/sdb1"},
        {"3", "usb2", "Photos", "USB_Storage_3", "/tmp/mnt/sdc1"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& line = listing.lines[i];
        EXPECT_EQ(line.share_number, expected[i].number);
        EXPECT_EQ(line.volume.id, expected[i].id);
        EXPECT_EQ(line.volume.name, expected[i].name);
        EXPECT_EQ(line.volume.drive, expected[i].drive);
        EXPECT_EQ(line.volume.fs_path, expected[i].fs_path);
    }
    EXPECT_TRUE(listing.pattern_error.empty());
}

TEST(VolumeLines, GoOnAfterALinePaddedWithBlanks) {
    const auto listing = parse_volume_lines("2 500 100\n1 Data" + std::string(100, ' ') +
                                            "\n2 Backup vfat ok USB_Storage_2 /tmp/mnt/sdb1/\n");

    ASSERT_EQ(listing.lines.size(), 1u);
    EXPECT_EQ(listing.lines[0].volume.name, "Backup");
    EXPECT_TRUE(listing.pattern_error.empty());
}

TEST(VolumeLines, NeedAHeaderBeforeThem) {
    const auto without_header = parse_volume_lines("");
    EXPECT_FALSE(without_header.header);
    EXPECT_TRUE(without_header.lines.empty());

    const auto header_only = parse_volume_lines("2 500 100\n");
    ASSERT_TRUE(header_only.header);
    EXPECT_TRUE(header_only.lines.empty());
}

TEST(VolumeHeader, ConvertsMebibytesUntilASizeFails) {
    const struct {
        const char* text;
        std::int64_t capacity, free;
        bool converted;
    } rows[] = {
        {"2 500 100\n", 500 * MiB, 100 * MiB, true},
        {"2 3000000 1\n", 3000000 * MiB, MiB, true},  // 3 TB keeps its size
        {"2 500  \n", 500 * MiB, 0, false},
        {"2 99999999999999999999 100\n", 0, 0, false},
        {"2 9000000000000 100\n", 0, 0, false},  // the product leaves 64 bits
    };
    for (const auto& row : rows) {
        const auto listing = parse_volume_lines(row.text);
        ASSERT_TRUE(listing.header) << row.text;
        EXPECT_EQ(listing.header->capacity, row.capacity) << row.text;
        EXPECT_EQ(listing.header->free, row.free) << row.text;
        EXPECT_EQ(listing.header->converted, row.converted) << row.text;
    }
}

TEST(DfEntries, GiveBytesOfEveryMountWithALongEnoughPath) {
    const auto entries = parse_df_entries(
        "Filesystem           1K-blocks      Used Available Use% Mounted on\n"
        "/dev/root                 8000      8000         0 100% /\n"
        "tmpfs                      100        10        90  10% /mn\n"
        "/dev/sda1                 1000        10       990   1% /tmp/mnt/sda1\n"
        "/dev/sdb1           4294967296         0 4294967296   0% /tmp/mnt/sdb1\n");

    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].fs_path, "/tmp/mnt/sda1");
    EXPECT_EQ(entries[0].capacity, 1000 * 1024);
    EXPECT_EQ(entries[0].free, 990 * 1024);
    EXPECT_EQ(entries[1].capacity, std::int64_t{4294967296} * 1024);
}

HVS::USBVolume df_entry(const char* mount, std::int64_t capacity, std::int64_t free) {
    HVS::USBVolume entry;
    entry.fs_path = mount;
    entry.capacity = capacity;
    entry.free = free;
    return entry;
}

TEST(VolumeSizes, ComeFromTheDeepestMountThatHoldsTheVolume) {
    const std::vector<HVS::USBVolume> df = {
        df_entry("/tmp", 1, 1),          df_entry("/tmp/mnt/sda1", 2, 2),
        df_entry("/tmp/mnt/full", 3, 0), df_entry("/tmp/mnt/top", 4, 4),
        df_entry("/tmp/mnt/top", 5, 5),
    };
    HVS::volumes::Header header;
    header.capacity = 500 * MiB;
    header.free = 100 * MiB;
    const struct {
        const char* fs_path;
        std::int64_t capacity, free;
    } rows[] = {
        {"/tmp/mnt/sda1", 2, 2},
        {"/tmp/mnt/sda1/part", 2, 2},
        {"/tmp/mnt/sda10", 1, 1},  // sda1 holds no sda10
        {"/tmp/mnt/full", 3, 0},   // a full volume is full, not the header's size
        {"/tmp/mnt/top", 5, 5},    // the later mount hides the earlier
        {"/var/usb", 500 * MiB, 100 * MiB},
        {"/tm", 500 * MiB, 100 * MiB},
    };
    for (const auto& row : rows) {
        HVS::USBVolume volume;
        volume.fs_path = row.fs_path;
        HVS::volumes::set_sizes(volume, df, header);
        EXPECT_EQ(volume.capacity, row.capacity) << row.fs_path;
        EXPECT_EQ(volume.free, row.free) << row.fs_path;
    }
}

}  // namespace
