// Fault injection around a real program: preloaded (LD_PRELOAD), this library takes the place of
// the global allocation and release operators and acts on one chosen request. The program itself
// is the shipped one, unchanged.
//
// FAULT_INJECTION="fail SIZE K": the K-th request for SIZE bytes cannot be satisfied. As the
//     standard operator does when the heap is exhausted, the program's new-handler is called (and,
//     should it return, the request is tried again).
// FAULT_INJECTION="stop SIZE K": the process stops itself (SIGSTOP) when the block of the K-th
//     request for SIZE bytes is released, so that a test can look at it in that state.
// Unset, every request is served by malloc and every release by free.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

namespace {

enum class Action { none, fail, stop };

struct Plan {
    Action action = Action::none;
    std::size_t size = 0;
    unsigned long occurrence = 0;
};

Plan read_plan() {
    Plan plan;
    const char* text = std::getenv("FAULT_INJECTION");
    if (text == nullptr) {
        return plan;
    }
    char verb[8] = {};
    unsigned long size = 0;
    if (std::sscanf(text, "%7s %lu %lu", verb, &size, &plan.occurrence) != 3 ||
        plan.occurrence == 0) {
        std::fprintf(stderr, "fault injection: cannot read FAULT_INJECTION=\"%s\"\n", text);
        std::abort();
    }
    plan.size = size;
    const std::string_view name = verb;
    plan.action = name == "fail" ? Action::fail : name == "stop" ? Action::stop : Action::none;
    if (plan.action == Action::none) {
        std::fprintf(stderr, "fault injection: unknown action \"%s\"\n", verb);
        std::abort();
    }
    return plan;
}

const Plan& plan() {
    static const Plan the_plan = read_plan();
    return the_plan;
}

unsigned long matching_requests = 0;
void* watched_block = nullptr;

void* allocate(std::size_t size) {
    bool chosen = false;
    if (plan().action != Action::none && size == plan().size) {
        chosen = ++matching_requests == plan().occurrence;
    }
    bool refuse = chosen && plan().action == Action::fail;
    for (;;) {
        void* block = refuse ? nullptr : std::malloc(size == 0 ? 1 : size);
        if (block != nullptr) {
            if (chosen) {
                watched_block = block;
            }
            return block;
        }
        refuse = false;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void release(void* block) noexcept {
    if (block != nullptr && block == watched_block && plan().action == Action::stop) {
        watched_block = nullptr;
        raise(SIGSTOP);
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
