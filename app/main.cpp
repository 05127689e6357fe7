#include "app/run.hpp"

int main(int argc, char** argv) { velomir::app::run(argc, argv); }
