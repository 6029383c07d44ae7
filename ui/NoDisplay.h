// Where Qt finds no display for any platform it tries while the application
// object is made, it says so and would abort: the program says last, in one
// line, which display it tried and why that failed, and ends with 1.
#pragma once

// Before the application object is made.
void TellMissingDisplay();
// Once it has connected.
void StopTellingMissingDisplay();
