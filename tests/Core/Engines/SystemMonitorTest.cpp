/*
 * Checks SystemMonitor::sampleMetrics against fake data sources. Processor use is a rate between
 * two successful /proc/stat readings. Memory comes from meminfo text, falling back to the physical
 * size split in half. Disk comes from volume statistics, with a fixed fallback. FakeSources hands
 * the monitor lambdas that read its fields at each call, so a test changes a field between samples
 * to script the next reading; since the monitor keeps the last good processor counters between
 * calls, the order of samples within a test matters. A last test runs the default sources and
 * checks only ranges and sums.
 */
#include "FernwickCore/Engines/SystemMonitor.h"

#include <gtest/gtest.h>

namespace fernwick {
namespace {

// Binary gibibyte; the meminfo defaults below are exact multiples of it in kB, so 16777216 kB is
// 16 GiB.
constexpr std::uint64_t kGiB = 1024ULL * 1024 * 1024;

/// Sources a test controls: the next /proc/stat text (nullopt: unreadable), and so on.
struct FakeSources {
    // The aggregate line with all ten counters at zero; the first sample of any test only primes,
    // so this value never shows in a result.
    std::optional<std::string> stat = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    // 16 GiB total, 4 GiB free and 8 GiB available; Cached is listed so a test can show it counts
    // as neither used nor free.
    std::optional<std::string> meminfo = "MemTotal:       16777216 kB\n"
                                         "MemFree:         4194304 kB\n"
                                         "MemAvailable:    8388608 kB\n"
                                         "Cached:          3000000 kB\n";
    // The total the monitor falls back on when the meminfo text cannot be used; half of it is then
    // reported used and half free.
    std::optional<std::uint64_t> physical = 16 * kGiB;
    // Blocks, free blocks, blocks open to users, fragment size.
    std::optional<SystemMonitor::VolumeStatistics> volume =
        SystemMonitor::VolumeStatistics{1000, 250, 250, 4096};

    // Each lambda captures this and reads its field when called, so the FakeSources must outlive
    // any monitor built from it.
    SystemMonitor::Sources sources() {
        return {[this] { return stat; }, [this] { return meminfo; }, [this] { return physical; },
                [this] { return volume; }};
    }
};

// Builds an aggregate cpu line with the first six counters given and four zeros, then a per-core
// line and another line that the parse has to pass over.
std::string cpuLine(std::uint64_t user, std::uint64_t nice, std::uint64_t system,
                    std::uint64_t idle, std::uint64_t iowait = 0, std::uint64_t irq = 0) {
    return "cpu  " + std::to_string(user) + " " + std::to_string(nice) + " " +
           std::to_string(system) + " " + std::to_string(idle) + " " + std::to_string(iowait) +
           " " + std::to_string(irq) + " 0 0 0 0\ncpu0 1 1 1 1 1 1 1 1 1 1\nintr 5\n";
}

TEST(SystemMonitor, ProcessorUseIsARateBetweenSuccessfulSamples) {
    FakeSources fake;
    SystemMonitor monitor(fake.sources());
    fake.stat = cpuLine(100, 0, 100, 800);
    EXPECT_EQ(monitor.sampleMetrics().cpuUsagePercent, 0); // the first sample only primes

    // user +50, nice +10 and system +40 make busy 100 against idle 100, so 100 / 200 = 50%.
    fake.stat = cpuLine(150, 10, 140, 900); // busy +100, idle +100
    EXPECT_DOUBLE_EQ(monitor.sampleMetrics().cpuUsagePercent, 50);
    fake.stat = cpuLine(150, 10, 140, 1000); // idle throughout
    EXPECT_DOUBLE_EQ(monitor.sampleMetrics().cpuUsagePercent, 0);
    fake.stat = cpuLine(250, 10, 140, 1000, 0, 0); // busy throughout
    EXPECT_DOUBLE_EQ(monitor.sampleMetrics().cpuUsagePercent, 100);

    // A failed reading answers 0 and keeps the stored counters for the next success.
    fake.stat.reset();
    EXPECT_EQ(monitor.sampleMetrics().cpuUsagePercent, 0);
    fake.stat = "garbage\n";
    EXPECT_EQ(monitor.sampleMetrics().cpuUsagePercent, 0);
    // Measured from the last good sample (250, 10, 140, 1000, 0): system +30 is busy, while idle
    // +60 and iowait +30 both count as idle, so 30 / 120 = 25%.
    fake.stat = cpuLine(250, 10, 170, 1060, 30); // busy +30, idle +60 +30 iowait
    EXPECT_DOUBLE_EQ(monitor.sampleMetrics().cpuUsagePercent, 25);

    // Counters beyond 32 bits, and counters that go backwards, never leave 0..100.
    fake.stat = cpuLine(1ULL << 40, 0, 0, 1ULL << 40);
    // Counters near 2^40 must not overflow the rate into a value outside the range.
    const double big = monitor.sampleMetrics().cpuUsagePercent;
    EXPECT_GE(big, 0);
    EXPECT_LE(big, 100);
    // user falls from 2^40 to 10, so the busy delta is taken as 0 while idle gains 300, giving 0%.
    fake.stat = cpuLine(10, 0, 0, (1ULL << 40) + 300); // busy went backwards: counts as 0
    EXPECT_DOUBLE_EQ(monitor.sampleMetrics().cpuUsagePercent, 0);
    fake.stat = cpuLine(10, 0, 0, 5); // everything backwards: no time passed
    EXPECT_DOUBLE_EQ(monitor.sampleMetrics().cpuUsagePercent, 0);
    // Busy jumps to UINT64_MAX while idle stays at 5, so all elapsed time is busy and the result
    // is held at 100.
    fake.stat = cpuLine(UINT64_MAX, 0, 0, 5);
    EXPECT_DOUBLE_EQ(monitor.sampleMetrics().cpuUsagePercent, 100);
}

TEST(SystemMonitor, MemoryFromMeminfoWithTheHalfSplitFallback) {
    FakeSources fake;
    SystemMonitor monitor(fake.sources());
    auto metrics = monitor.sampleMetrics();
    EXPECT_EQ(metrics.memoryTotalBytes, 16 * kGiB);
    EXPECT_EQ(metrics.memoryUsedBytes, 8 * kGiB); // MemTotal - MemAvailable; cache is neither
    EXPECT_EQ(metrics.memoryFreeBytes, 4 * kGiB);
    // Decimal units: 17179869184 / 10^9 is 17.18 GB, and 8589934592 / 10^9 is 8.59 GB.
    EXPECT_EQ(metrics.formattedMemoryTotal(), "17.18 GB");
    EXPECT_EQ(metrics.formattedMemoryUsed(), "8.59 GB");

    // MemFree above MemAvailable cannot push used + free over the total.
    fake.meminfo = "MemTotal: 16777216 kB\nMemAvailable: 1048576 kB\nMemFree: 2097152 kB\n";
    metrics = monitor.sampleMetrics();
    EXPECT_LE(metrics.memoryUsedBytes + metrics.memoryFreeBytes, metrics.memoryTotalBytes);

    // No text, a MemTotal with no MemAvailable, and a MemFree that is not a number each fall back
    // to the physical size split in half.
    for (const std::optional<std::string>& broken :
         {std::optional<std::string>{}, std::optional<std::string>{"MemTotal: 5 kB\n"},
          std::optional<std::string>{"MemFree: x kB\nMemAvailable: 7 kB\n"}}) {
        fake.meminfo = broken;
        metrics = monitor.sampleMetrics();
        EXPECT_EQ(metrics.memoryTotalBytes, 16 * kGiB);
        EXPECT_EQ(metrics.memoryUsedBytes, 8 * kGiB);
        EXPECT_EQ(metrics.memoryFreeBytes, 8 * kGiB);
    }
}

TEST(SystemMonitor, DiskFromStatvfsWithTheFixedFallback) {
    FakeSources fake;
    SystemMonitor monitor(fake.sources());
    auto metrics = monitor.sampleMetrics();
    // Total is blocks times fragment size, 1000 * 4096. Free is the available blocks, 250 * 4096.
    // Used is the difference.
    EXPECT_EQ(metrics.diskTotalBytes, 4096000);
    EXPECT_EQ(metrics.diskFreeBytes, 1024000);
    EXPECT_EQ(metrics.diskUsedBytes, 3072000);
    EXPECT_DOUBLE_EQ(metrics.diskUsedPercent, 75);
    EXPECT_EQ(metrics.formattedDiskFree(), "1 MB");

    fake.volume = SystemMonitor::VolumeStatistics{1000, 600, 550, 4096}; // 50 kept for root
    // Percent is used over used plus available, 400 / (400 + 550), so blocks kept for root do not
    // count as room.
    EXPECT_DOUBLE_EQ(monitor.sampleMetrics().diskUsedPercent, 400.0 / 950 * 100);
    // A zero-sized volume reports 0% rather than dividing by zero.
    fake.volume = SystemMonitor::VolumeStatistics{0, 0, 0, 4096};
    metrics = monitor.sampleMetrics();
    EXPECT_EQ(metrics.diskTotalBytes, 0);
    EXPECT_EQ(metrics.diskUsedPercent, 0);

    // More free and available than total (a confused file system) still adds up.
    fake.volume = SystemMonitor::VolumeStatistics{10, 20, 20, 512};
    metrics = monitor.sampleMetrics();
    EXPECT_EQ(metrics.diskUsedBytes + metrics.diskFreeBytes, metrics.diskTotalBytes);

    fake.volume.reset();
    metrics = monitor.sampleMetrics();
    // The fixed fallback is 512 GiB, reported half used and half free.
    EXPECT_EQ(metrics.diskTotalBytes, 549755813888);
    EXPECT_EQ(metrics.diskUsedBytes, 274877906944);
    EXPECT_EQ(metrics.diskFreeBytes, 274877906944);
    EXPECT_DOUBLE_EQ(metrics.diskUsedPercent, 50.0);
}

TEST(SystemMonitor, RealSourcesKeepTheInvariants) {
    SystemMonitor monitor;
    // Two rounds, so that the second reading yields a real rate between samples.
    for (int i = 0; i < 2; ++i) {
        const auto metrics = monitor.sampleMetrics();
        EXPECT_GE(metrics.cpuUsagePercent, 0);
        EXPECT_LE(metrics.cpuUsagePercent, 100);
        EXPECT_GT(metrics.memoryTotalBytes, 0U);
        EXPECT_LE(metrics.memoryUsedBytes + metrics.memoryFreeBytes, metrics.memoryTotalBytes);
        EXPECT_EQ(metrics.diskUsedBytes + metrics.diskFreeBytes, metrics.diskTotalBytes);
        EXPECT_GE(metrics.diskUsedPercent, 0);
        EXPECT_LE(metrics.diskUsedPercent, 100);
    }
}

} // namespace
} // namespace fernwick
