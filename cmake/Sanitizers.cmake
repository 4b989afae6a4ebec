# Instruments everything this build compiles with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer. Any report ends the process with a failure, so a test that meets one
# fails; nothing is merely logged.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
