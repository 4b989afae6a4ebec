// An object that refers to libc++'s namespace (std::__1), as one compiled with -stdlib=libc++
// does: a runner linked against libstdc++ must refuse it rather than fail later or mix the two.
namespace std {
inline namespace __1 {
void libcxx_function();
}  // namespace __1
}  // namespace std

void uses_libcxx();

void uses_libcxx() { std::libcxx_function(); }
