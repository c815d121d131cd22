# The whole suite built with GCC, warnings as errors.
exec cmake --workflow --preset gcc --fresh
