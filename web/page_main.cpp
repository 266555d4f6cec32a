// The page program's entry: the program's own main, then exit with its status. Under Asyncify
// a main that returns after a resumed key wait returns into the browser's event loop, where its
// status would be lost; exit() hands it to the page (Module.onExit) and ends the runtime.
#include <cstdlib>

int torvekProgramMain(int argc, char** argv);

int main(int argc, char** argv) {
  std::exit(torvekProgramMain(argc, argv));
}
