// The program as shipped, except that the system refuses the splash's
// timer: start-up must then fail with the fatal error box and status 1.
#include <QTimer>

#include "app/program.h"

namespace {

bool RefuseTimer(QTimer&) { return false; }

}  // namespace

int main(int argc, char* argv[]) { return trelo::app::RunProgram(argc, argv, RefuseTimer); }
