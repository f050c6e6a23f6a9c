// The printer simulator as a child process, shared with the end-to-end tests.
#include "e2e/simulator_support.cpp"
