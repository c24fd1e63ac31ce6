#pragma once

// One efficiency pass: reads the settings, drives the detector manager over
// the input chain with the progress line, and writes the results. Returns the
// exit status; framework errors propagate as exceptions.
int RunEfficiency(int argc, char** argv);
