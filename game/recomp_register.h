// Registration of every translated routine at its image address.
#pragma once

// Registers the routines of recomp_register.cpp's list.
void recomp_register_all();
