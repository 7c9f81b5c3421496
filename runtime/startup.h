// Host start-up: the command line, the paths that run the game, and exit.
#pragma once

int host_main(int argc, char **argv);
