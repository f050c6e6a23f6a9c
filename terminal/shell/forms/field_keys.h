// Enter in a text field or list of a dialog acts on that field only: it never
// reaches the dialog's default button, which may send, delete or overwrite.
#pragma once

class QDialog;

namespace vastrel {

// Applies to every field `dialog` holds, now or later; a focused button
// still takes Enter itself.
void KeepEnterInFields(QDialog &dialog);

}  // namespace vastrel
