#pragma once

#include "ChoiceDialog.h"

#include <QStringList>

class QLabel;
class QLineEdit;

// The name dialog (new album, rename). The answer is the entered name with
// surrounding white space removed; a name the device cannot hold is refused
// with the reason shown under the field, and the dialog stays open.
//
// An album name becomes a folder name when albums are exported and a title
// in the device's library, so it must be a valid single file name: not
// empty, no slash, backslash or control character, not "." or "..", and at
// most kMaxNameBytes bytes of UTF-8 (the file name limit of common file
// systems) and kMaxNameCharacters characters (what the device's album list
// shows in full). It must also differ from the names of the device's other
// albums (setTakenNames; compared ignoring case and surrounding white
// space), so that no two albums look the same.
class AlbumNameDialog : public ChoiceDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNameCharacters = 100;
    static constexpr int kMaxNameBytes = 255;

    explicit AlbumNameDialog(const QString &name, QWidget *parent = nullptr);

    // The reason `name` is refused (localized); empty when it is acceptable.
    // `taken`: the names of the other albums.
    static QString problemWithName(const QString &name, const QStringList &taken = {});
    void setTakenNames(const QStringList &names) { taken_ = names; }

    QLineEdit *nameField() const { return field_; }
    // The reason shown for the last refused name (empty while none is).
    QString problemText() const;

signals:
    void nameChosen(const QString &name);

protected:
    void confirm() override;

private:
    QLineEdit *field_;
    QLabel *problem_;
    QStringList taken_;
};
