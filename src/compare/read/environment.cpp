/*
 * Describes the machine by asking the processor through CPUID and the kernel through /sys and
 * uname. read_environment gathers the answers into one Environment, where a source that gives
 * nothing leaves an empty field or "unknown" and not an error. utc_now stands apart and only
 * formats the clock.
 */
#include "environment.h"

#include <cpuid.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "text.h"

namespace {

// Leaf 0x80000000 returns the highest extended leaf, so the three brand leaves are read only where
// the last of them, 0x80000004, exists.
std::string processor_brand() {
    unsigned int registers[4];
    if (__get_cpuid(0x80000000u, &registers[0], &registers[1], &registers[2], &registers[3]) == 0 ||
        registers[0] < 0x80000004u) {
        return "unknown";
    }
    // Three leaves of 16 bytes fill 48 characters, the last one positions 32 to 47; the 49th stays
    // zero and ends the string.
    char brand[49] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002u + leaf, &registers[0], &registers[1], &registers[2], &registers[3]);
        std::memcpy(brand + 16 * leaf, registers, sizeof registers);
    }
    const std::string text(trimmed(brand));
    return text.empty() ? "unknown" : text;
}

void read_hypervisor(Environment& environment) {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return;
    }
    environment.virtual_machine = (ecx & (1u << 31)) != 0;
    if (!environment.virtual_machine) {
        return;
    }
    // Leaf 0x40000000 exists only under a hypervisor; __get_cpuid would refuse it (it checks the
    // standard range), so the instruction is issued directly.
    __cpuid(0x40000000u, eax, ebx, ecx, edx);
    // The signature's twelve characters lie in ebx, ecx and edx, in that order. Padding is dropped
    // below: KVM's "KVMKVMKVM" and three null bytes leave nine characters.
    char signature[13] = {};
    std::memcpy(signature, &ebx, 4);
    std::memcpy(signature + 4, &ecx, 4);
    std::memcpy(signature + 8, &edx, 4);
    std::string text;
    for (const char c : signature) {
        if (c >= 0x20 && c < 0x7f) {
            text += c;
        }
    }
    environment.hypervisor = std::string(trimmed(text));
}

// Whether `name` is a processor's folder in /sys/devices/system/cpu: "cpu" and its number.
bool is_cpu_folder(const std::string& name) {
    return name.size() > 3 && name.compare(0, 3, "cpu") == 0 &&
           name.find_first_not_of("0123456789", 3) == std::string::npos;
}

// Opening the folder with an error code makes a missing one an empty loop instead of an exception.
std::vector<std::string> governors() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator("/sys/devices/system/cpu", error)) {
        if (is_cpu_folder(entry.path().filename())) {
            files.push_back(entry.path() / "cpufreq" / "scaling_governor");
        }
    }
    // Directory order is unspecified, so sorting keeps the result's order repeatable. It sorts as
    // text, with cpu10 before cpu2.
    std::sort(files.begin(), files.end());
    std::vector<std::string> found;
    for (const fs::path& path : files) {
        std::ifstream file(path);
        std::string line;
        const std::string name = std::getline(file, line) ? std::string(trimmed(line)) : "";
        // A processor without a readable governor file gives an empty name and is passed over.
        if (!name.empty() && std::find(found.begin(), found.end(), name) == found.end()) {
            found.push_back(name);
        }
    }
    return found;
}

}  // namespace

Environment read_environment() {
    Environment environment;
    environment.processor = processor_brand();
    read_hypervisor(environment);
    environment.governors = governors();
    utsname names{};
    if (uname(&names) == 0) {
        environment.host = names.nodename;
        environment.kernel = names.release;
    }
    return environment;
}

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    // The text takes 20 characters and a null for a four-digit year, which fits the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}
