// The program's entry.
#include "app/program.h"

int main(int argc, char* argv[]) { return trelo::app::RunProgram(argc, argv, trelo::app::StartSystemTimer); }
