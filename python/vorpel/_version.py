# The package's version: the project's (CMake's project VERSION), which the
# build's wheel checks this against.
__version__ = "1.1.1381"
