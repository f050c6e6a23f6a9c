// The pseudo-terminal printer of the link tests, shared with the window tests.
#include "terminal/link_test_support.cpp"
