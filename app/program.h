// What the program hands the machine before it starts: the host's ends of
// the devices, the tables of the built-in image and the registrations.
#pragma once

// Registers every native and routine, in start-up's order.
void program_register_all();

// Installs the OPL sink, the game's image tables and program_register_all,
// so that machine_start builds this game.
void program_install();
