#include "app/run.hpp"

int main() { velomir::app::run(); }
