/*
 * Hands the process arguments to run and returns its status.
 */
#include "app/run.h"

int main(int argc, char** argv) { return zembra::run(argc, argv); }
