/*
 * Checks how raw machine facts become the profile's JSON, first through the single helpers for
 * chassis, adapters and resolution, then through one full build. The facts are filled in by hand
 * and `collect` is not called, so the results do not depend on the machine running the tests. The
 * adapter tests pass JSON lists straight to the functions that `build` has to agree with.
 */
#include "device_profile/profile.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// The driver text is made from the adapter's name, so a test can tell which adapter a driver key
// was taken from.
json gpu(const char* name, uint64_t vram) {
  return {{"name", name}, {"vram_mb", vram}, {"driver_version", std::string(name) + " drv"}, {"driver_date", ""}};
}

TEST(DeviceProfile, TheChassisNumberGivesItsClass) {
  const std::pair<std::optional<unsigned>, const char*> cases[] = {
      {10, "laptop"}, {3, "desktop"}, {35, "desktop"}, {13, "all_in_one"}, {30, "tablet"},
      {23, "server"}, {5, "other"},   {2, "other"},    {36, "other"},     {std::nullopt, ""},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(device_profile::chassis_class(n), want) << n.value_or(0);
}

TEST(DeviceProfile, ADiscreteVendorIsPrimaryAndTheOtherAdapterSecondary) {
  // The NVIDIA adapter stands second, so simply taking the first entry would fail here.
  const json list = {gpu("Intel UHD 630", 0), gpu("NVIDIA GeForce RTX 3060", 12288)};
  EXPECT_EQ(device_profile::primary_gpu_name(list), "NVIDIA GeForce RTX 3060");
  const json s = device_profile::gpu_summary(list);
  EXPECT_EQ(s["gpu_count"], 2);
  EXPECT_EQ(s["gpu_primary"], "NVIDIA GeForce RTX 3060");
  EXPECT_EQ(s["gpu_primary_vram_mb"], 12288);
  EXPECT_EQ(s["gpu_secondary"], "Intel UHD 630");
  EXPECT_EQ(s["gpu_secondary_driver"], "Intel UHD 630 drv");
}

TEST(DeviceProfile, WithoutAVendorWordTheLargestMemoryWinsAndTheLaterOnATie) {
  EXPECT_EQ(device_profile::primary_gpu_name(json{gpu("A", 512), gpu("B", 256)}), "A");
  EXPECT_EQ(device_profile::primary_gpu_name(json{gpu("A", 256), gpu("B", 256)}), "B");
  // A, B, A with A primary: B is the secondary; two of one name have no secondary.
  EXPECT_EQ(device_profile::gpu_summary(json{gpu("A", 900), gpu("B", 1), gpu("A", 900)})["gpu_secondary"], "B");
  EXPECT_FALSE(device_profile::gpu_summary(json{gpu("A", 1), gpu("A", 1)}).contains("gpu_secondary"));
  const json none = device_profile::gpu_summary(json::array());
  // The whole object is compared: without adapters there is a count of 0 and no primary or
  // secondary key, not even an empty one.
  EXPECT_EQ(none, (json{{"gpu_count", 0}}));
  EXPECT_EQ(device_profile::primary_gpu_name(json::object()), "");
}

TEST(DeviceProfile, ResolutionWidth) {
  // Spaces and a plus sign before the number are accepted, and a bare "1280" counts as a width.
  // 99999999999 is above 4294967295, the largest 32-bit value, and gives nothing instead of a
  // wrapped number.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"2560x1440", 2560}, {" 1920 x 1080", 1920}, {"+800x600", 800}, {"-800x600", std::nullopt},
      {"X", std::nullopt}, {"", std::nullopt},     {"99999999999x1", std::nullopt}, {"1280", 1280},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(device_profile::resolution_width(text), want) << text;
}

TEST(DeviceProfile, TheProfileHoldsItsKeysAndNoSoftwareOrNamelessAdapter) {
  device_profile::DeviceFacts f;
  f.cpu = {"  AMD EPYC  ", 0, 8};
  // 23 GiB and 600 MiB are 24152 MiB, about 23.59 GiB; the expected 24 shows rounding to the
  // nearest, where cutting off would give 23.
  f.memory_bytes = (uint64_t{23} << 30) + (uint64_t{600} << 20);  // 23.6 GiB
  // The first adapter's name is only blanks, so it must drop out of both the list and the count.
  f.gpus = {{"  ", 0, ""}, {"AMD Radeon RX 7600", 8192, "amdgpu"}};
  f.monitors = {2, "1920x1080,2560x1440", "100,150"};
  f.model = {"LENOVO", "ThinkPad", "T14"};
  f.chassis_type = 10;
  f.os = {"Debian GNU/Linux 12", "12", "6.1.0"};
  f.locale = "zh-CN";
  const json p = device_profile::build(f, "id");
  EXPECT_EQ(p["cpu_brand"], "AMD EPYC");
  EXPECT_EQ(p["cpu_cores"], 8);  // the logical count when the physical one is unknown
  EXPECT_EQ(p["ram_gb"], 24);
  EXPECT_EQ(p["gpu_list"].size(), 1u);
  EXPECT_EQ(p["gpu_name"], "AMD Radeon RX 7600");
  EXPECT_EQ(p["gpu_count"], 1);
  EXPECT_EQ(p["chassis_type"], "laptop");
  EXPECT_EQ(p["country_region"], "CN");
  EXPECT_EQ(p["screen_count"], 2);
  // Only the presence of these keys is checked; their values may be empty.
  for (const char* key : {"device_id", "npu", "os_build", "display_language", "region_format", "screen_scales"}) {
    EXPECT_TRUE(p.contains(key)) << key;
  }
}

}  // namespace
