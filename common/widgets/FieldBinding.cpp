/*
 * Feeds a field's text through its rule; nesting ends when the outcome holds no text or the one
 * shown.
 */
#include "common/widgets/FieldBinding.h"

#include <QLineEdit>

void applyFieldOutcome(QLineEdit* edit, const FieldOutcome& outcome) {
    if (outcome.writeBack && *outcome.writeBack != edit->text())
        edit->setText(*outcome.writeBack); // emits textChanged: the nested run
}

void bindField(QLineEdit* edit, std::function<FieldOutcome(const QString&)> rule) {
    // With edit as context the connection ends with the field, so the captured pointer cannot
    // dangle.
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [edit, rule = std::move(rule)](const QString& text) {
                         applyFieldOutcome(edit, rule(text));
                     });
}
