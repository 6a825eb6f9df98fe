#include "frame/main_sequence.h"

int main(int argc, char** argv) { runIntro(argc, argv); }
