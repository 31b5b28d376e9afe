#pragma once
// For the web platform's files only: when the program waited for the
// browser by other means (an animation frame, a dialog), the next
// host::GiveTurn counts from then.

namespace host {

void NoteTurnGiven();

}  // namespace host
