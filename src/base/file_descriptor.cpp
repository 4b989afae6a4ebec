/*
 * Passes a descriptor from owner to owner, with -1 marking an owner that holds none.
 */
#include "file_descriptor.h"

#include <unistd.h>

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it should keep.
    if (this != &other) {
        reset();
        descriptor_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

int FileDescriptor::reset() {
    if (descriptor_ < 0) {
        return 0;
    }
    // release() clears the member before close runs, so the destructor does not close the same
    // number again.
    return close(release());
}
