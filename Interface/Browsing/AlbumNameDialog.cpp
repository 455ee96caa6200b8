/*
 * Builds the name dialog's column: the caption, a line edit filled with the current name and fully
 * selected, a hidden problem label, and the buttons. confirm() checks the text with
 * problemWithName(). A refusal shows the reason under the field and keeps the dialog open, and the
 * next edit hides the reason again. Only an accepted name is emitted, trimmed.
 */
#include "AlbumNameDialog.h"

#include "AccessibleNames.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "PaletteFollower.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AlbumNameDialog::AlbumNameDialog(const QString &name, QWidget *parent)
    : ChoiceDialog(parent), field_(new QLineEdit(name, this)), problem_(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(8);
    column->addWidget(new QLabel(Localization::text("Rename_option"), this));
    field_->setMinimumWidth(300);
    AccessibleNames::set(field_, "Rename_option", "Rename_Access_Field_Tip");
    // The whole name is selected so that typing replaces it at once.
    field_->selectAll();
    column->addWidget(field_);
    PaletteFollower::follow(problem_, QPalette::WindowText, &InterfaceStyle::failureColour);
    problem_->setWordWrap(true);
    problem_->hide();
    column->addWidget(problem_);
    column->addSpacing(6);
    column->addWidget(makeButtons());
    connect(field_, &QLineEdit::textEdited, problem_, &QLabel::hide);
}

QString AlbumNameDialog::problemText() const
{
    // A hidden label means there is no current problem, even though its text still holds the last
    // refusal.
    return problem_->isHidden() ? QString() : problem_->text();
}

QString AlbumNameDialog::problemWithName(const QString &name, const QStringList &taken)
{
    // Every check runs on the trimmed name, which is the name confirm() emits.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return Localization::text("Rename_Problem_Empty");
    if (trimmed.contains(u'/') || trimmed.contains(u'\\'))
        return Localization::text("Rename_Problem_Slash");
    for (const QChar c : trimmed) {
        // A surrogate is refused only when the whole string is not valid UTF-16, so properly
        // paired surrogates such as emoji pass.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph
            || c.isNonCharacter() || (c.isSurrogate() && !trimmed.isValidUtf16()))
            return Localization::text("Rename_Problem_Character");
    }
    if (trimmed == u"." || trimmed == u"..")
        return Localization::text("Rename_Problem_Dots");
    // Both limits apply. 100 four-byte characters such as emoji pass the 100-character limit but
    // make 400 UTF-8 bytes, over the 255-byte limit.
    if (trimmed.toUcs4().size() > kMaxNameCharacters || trimmed.toUtf8().size() > kMaxNameBytes)
        return Localization::text("Rename_Problem_Long").arg(kMaxNameCharacters);
    for (const QString &other : taken)
        if (other.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
            return Localization::text("Rename_Problem_Taken").arg(other.trimmed());
    return {};
}

void AlbumNameDialog::confirm()
{
    const QString problem = problemWithName(field_->text(), taken_);
    if (!problem.isEmpty()) {
        problem_->setText(problem);
        problem_->show();
        field_->setFocus();
        emit noticeShown(problem);
        return;
    }
    const QString name = field_->text().trimmed();
    // The dialog is accepted before the signal, so receivers get the name after it has been
    // accepted.
    accept();
    emit nameChosen(name);
}
