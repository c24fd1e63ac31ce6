#include <exception>
#include <iostream>

#include "EfficiencyRun.h"
#include "Errors.h"

int main(int argc, char** argv) {
  try {
    return RunEfficiency(argc, argv);
  } catch (const qel::CommandLineExit& exit) {
    (exit.exit_status() == 0 ? std::cout : std::cerr) << exit.text() << std::flush;
    return exit.exit_status();
  } catch (const std::exception& error) {
    std::cerr << "qelefficiency: " << error.what() << std::endl;
    return 1;
  }
}
