# The whole suite built with Clang, warnings as errors.
exec cmake --workflow --preset clang --fresh
