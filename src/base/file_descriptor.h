// A file descriptor with one owner, closed when the owner goes: no path through a function, early
// return or failure, can leak one.
#pragma once

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    // Gives the descriptor up without closing it.
    int release();
    // Closes the descriptor now; returns close's result (0 when there was none).
    int reset();

private:
    int descriptor_ = -1;
};
