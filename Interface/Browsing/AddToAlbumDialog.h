#pragma once

#include "ChoiceDialog.h"
#include "PhotoRecord.h"
#include "ReleaseFamily.h"

#include <QList>
#include <QStringList>

class QCheckBox;
class QLabel;

// Add to album: the albums of the session's list that can take pictures
// (kind 1550, synced or imported from a computer), as check boxes two a row,
// each titled with the album's title and picture count. The answer is the
// UUID text of the checked albums, in the form the device's release family
// keeps (text for family 8, the 16 bytes rendered as UUID text before).
//
// The dialog only reads the list it is given when it is built; it starts no
// work of its own, so closing it at any moment leaves nothing running.
class AddToAlbumDialog : public ChoiceDialog {
    Q_OBJECT
public:
    AddToAlbumDialog(const PhotoList &albums, const ReleaseFamily &family,
                                  QWidget *parent = nullptr);

    // False: there is no album to add to; the caller shows "Add_To_Album_Info" instead.
    bool hasAlbums() const { return !boxes_.isEmpty(); }
    // One box per listed album, in list order, with the album's UUID text.
    QList<QCheckBox *> albumBoxes() const { return boxes_; }
    QStringList albumUuids() const { return uuids_; }

signals:
    void albumsChosen(const QStringList &albumUuids);

protected:
    void confirm() override;

private:
    QList<QCheckBox *> boxes_;
    QStringList uuids_;
};
