#include "environment.h"

#include <cpuid.h>
#include <glob.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

std::string processor_brand() {
    unsigned int registers[4];
    if (__get_cpuid(0x80000000u, &registers[0], &registers[1], &registers[2], &registers[3]) == 0 ||
        registers[0] < 0x80000004u) {
        return "unknown";
    }
    char brand[49] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002u + leaf, &registers[0], &registers[1], &registers[2], &registers[3]);
        std::memcpy(brand + 16 * leaf, registers, sizeof registers);
    }
    const std::string text = trimmed(brand);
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
    environment.hypervisor = trimmed(text);
}

std::vector<std::string> governors() {
    std::vector<std::string> found;
    glob_t paths{};
    if (glob("/sys/devices/system/cpu/cpu[0-9]*/cpufreq/scaling_governor", 0, nullptr, &paths) == 0) {
        for (std::size_t i = 0; i < paths.gl_pathc; ++i) {
            std::ifstream file(paths.gl_pathv[i]);
            std::string name;
            if (std::getline(file, name) && !trimmed(name).empty() &&
                std::find(found.begin(), found.end(), trimmed(name)) == found.end()) {
                found.push_back(trimmed(name));
            }
        }
    }
    globfree(&paths);
    return found;
}

}  // namespace

Environment read_environment() {
    Environment environment;
    environment.processor = processor_brand();
    read_hypervisor(environment);
    environment.governors = governors();
    return environment;
}

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}
