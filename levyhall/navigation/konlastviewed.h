#pragma once
// KonLastViewed: the record each navigator showed last (the per-user setting
// LastViewedID of its host form, under the program's name,
// lh::stored::Program), kept in memory on a move and written to the
// settings store a short while after, so a clerk stepping through records
// waits for no settings write.
//
// A move notes the record (Note); the store holds it for the host form and
// writes every record noted within kWriteDelayMs of the first one in one
// pass (so at most one write per host form in that while), and at once at
// the navigator's Exit, when its host is hidden or closed, when the
// navigator goes and when the program ends (Flush). A crash loses at most the place of the moves of
// that last while, nothing else. Read gives the record noted and not yet
// written, or else the stored one, so a screen opened again in the same
// process shows the record it showed last, as another process does once
// the first one closed the screen.
//
//   KonLastViewed::Note("frmParcels", id);     // after a move
//   KonLastViewed::Read("frmParcels");         // OpenRecordset
//   KonLastViewed::Flush("frmParcels");        // the host hidden

#include <QString>

namespace KonLastViewed {

inline constexpr int kWriteDelayMs = 1000;

// The record id shown last on the host form `section`, to be written.
void Note(const QString& section, const QString& id);
// The record noted and not yet written, or the stored one ("0" when none).
QString Read(const QString& section);
// Writes what is noted for that host form now (nothing when nothing is).
void Flush(const QString& section);
// Writes everything noted now.
void FlushAll();
// Whether a record is noted and not yet written for that host form.
bool Pending(const QString& section);

} // namespace KonLastViewed
