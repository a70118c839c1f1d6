/*
 * Feeds made-up system data to the functions in platform::detail, so the results do not depend on
 * the machine running the tests. The text parsers are given strings directly, while the machine
 * model and GPU readers are pointed at directory trees that write() builds inside a TempHome.
 * Several cases leave data out and expect an empty, zero or simpler answer instead of a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/system_info_linux.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so it is flushed and closed by the end of the statement, before the
  // code under test reads the file.
  std::ofstream(p) << text;
}

}  // namespace

TEST(CpuInfo, CountsCoresAndThreadsAndTakesTheFirstBrand) {
  // Two physical cores with two threads each.
  std::string text;
  for (int cpu = 0; cpu < 4; ++cpu) {
    text += "processor\t: " + std::to_string(cpu) + "\n";
    text += "model name\t:   Intel(R) Core(TM) i7 CPU  \n";
    // Halving gives core ids 0, 0, 1, 1: four processors on two distinct cores.
    text += "physical id\t: 0\ncore id\t\t: " + std::to_string(cpu / 2) + "\n\n";
  }
  CpuSummary s = detail::parse_cpuinfo(text);
  EXPECT_EQ(s.brand, "Intel(R) Core(TM) i7 CPU");
  EXPECT_EQ(s.cores, 2u);
  EXPECT_EQ(s.threads, 4u);
}

TEST(CpuInfo, WithoutCoreIdsTheCoreCountIsTheThreadCount) {
  CpuSummary s = detail::parse_cpuinfo("processor : 0\nmodel name : A\n\nprocessor : 1\nmodel name : A\n");
  EXPECT_EQ(s.cores, 2u);
  EXPECT_EQ(s.threads, 2u);
  EXPECT_EQ(detail::parse_cpuinfo("").threads, 0u);
}

TEST(MemInfo, ReadsMemTotalInBytes) {
  // The file's kB are units of 1024 bytes, and the wanted line is found by its key, not its
  // position.
  EXPECT_EQ(detail::parse_meminfo_total("MemFree: 10 kB\nMemTotal:       16318480 kB\n"), 16318480ull * 1024);
  EXPECT_EQ(detail::parse_meminfo_total("garbage"), 0u);
}

TEST(OsVersion, TakesNameAndVersionFromOsReleaseAndTheKernelAsBuild) {
  OsVersion v = detail::os_version_from(
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
      "6.1.0-18-amd64");
  EXPECT_EQ(v.product_name, "Debian GNU/Linux");
  EXPECT_EQ(v.display_version, "12");
  EXPECT_EQ(v.build, "6.1.0-18-amd64");
  // Values in os-release may also stand without quotes.
  EXPECT_EQ(detail::os_version_from("NAME=Fedora\nVERSION_ID=40\n", "").product_name, "Fedora");
}

TEST(MachineModel, ReadsTrimmedDmiFieldsAndLeavesMissingOnesEmpty) {
  TempHome home;
  write(home.root() / "dmi/sys_vendor", "LENOVO  \n");
  write(home.root() / "dmi/product_name", "20XW\n");
  MachineModel m = detail::machine_model_from(home.root() / "dmi");
  EXPECT_EQ(m.manufacturer, "LENOVO");
  EXPECT_EQ(m.product_name, "20XW");
  EXPECT_EQ(m.family, "");
}

constexpr const char* kPciIds =
    "# comment\n"
    "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
    "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
    "\t\t1002 0e3a  Radeon RX 6900 XT\n"
    "8086  Intel Corporation\n"
    "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n";

TEST(PciIds, NamesVendorAndDevice) {
  EXPECT_EQ(detail::pci_device_name(kPciIds, 0x8086, 0x3e92), "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]");
  // A known vendor with an unlisted device yields the vendor's name alone.
  EXPECT_EQ(detail::pci_device_name(kPciIds, 0x8086, 0x1234), "Intel Corporation");
  EXPECT_EQ(detail::pci_device_name(kPciIds, 0x10de, 0x1234), "");
}

TEST(Gpus, ListsAdaptersInCardOrderWithMemoryAndDriver) {
  TempHome home;
  fs::path drm = home.root() / "drm", modules = home.root() / "module", devices = home.root() / "devices";
  // Lays out one adapter as sysfs does: the card's `device` link leads to the device directory,
  // whose `driver` link ends in the driver's name.
  auto card = [&](const std::string& name, const std::string& vendor, const std::string& device,
                  const std::string& driver) {
    fs::path dev = devices / name;
    write(dev / "vendor", vendor + "\n");
    write(dev / "device", device + "\n");
    fs::create_directories(home.root() / "drivers" / driver);
    fs::create_symlink(home.root() / "drivers" / driver, dev / "driver");
    fs::create_directories(drm / name);
    fs::create_directory_symlink(dev, drm / name / "device");
  };
  // Created in reverse, so that the expected order cannot come from creation order.
  card("card1", "0x1002", "0x73bf", "amdgpu");
  card("card0", "0x8086", "0x3e92", "i915");
  write(devices / "card1/mem_info_vram_total", "17163091968\n");
  write(modules / "amdgpu/version", "6.1\n");
  fs::create_directories(drm / "card0-HDMI-A-1");  // a connector, not an adapter
  fs::create_directories(drm / "renderD128");

  auto gpus = detail::gpus_from_sysfs(drm, modules, kPciIds);
  ASSERT_EQ(gpus.size(), 2u);
  EXPECT_EQ(gpus[0].name, "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]");
  EXPECT_EQ(gpus[0].vram_mb, 0u);
  // No version file was written for this driver, so its name stands alone.
  EXPECT_EQ(gpus[0].driver_version, "i915");
  // Bytes to MiB: 17163091968 / 1048576 = 16368.
  EXPECT_EQ(gpus[1].vram_mb, 16368u);
  EXPECT_EQ(gpus[1].driver_version, "amdgpu 6.1");

  auto unnamed = detail::gpus_from_sysfs(drm, modules, "");
  EXPECT_EQ(unnamed[0].name, "PCI 8086:3e92");
}

TEST(XResources, ScaleFromXftDpi) {
  // 96 dpi counts as 100 percent, so 144 * 100 / 96 = 150.
  EXPECT_EQ(detail::scale_from_xresources("Xft.antialias:\t1\nXft.dpi:\t144\n"), 150u);
  EXPECT_EQ(detail::scale_from_xresources("Xft.dpi: 96"), 100u);
  // 0 means that no dpi was set, which keeps it apart from a real 100.
  EXPECT_EQ(detail::scale_from_xresources("*background: black\n"), 0u);
}
