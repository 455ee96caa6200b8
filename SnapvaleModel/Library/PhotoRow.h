#pragma once

#include "PhotoRecord.h"

#include <QImage>
#include <QString>

// One row of a photo list or of the import picker: display strings and a
// check mark.
class PhotoRow {
public:
    explicit PhotoRow(bool checked = false);
    ~PhotoRow();
    PhotoRow(const PhotoRow &) = delete;
    PhotoRow &operator=(const PhotoRow &) = delete;

    bool isChecked() const { return isChecked_; }
    void setIsChecked(bool checked);

    QString displaySize;          // size text of the photo
    int photoSize = 0;            // file size in bytes
    QString timeString;           // time text of the photo
    PhotoRecordPtr displayBv;    // the photo this row shows (category views)
    QString imageName;            // import picker: local file name
    QString imageSizeString;      // import picker: size text of the file
    QString imagePath;            // import picker: local file path
    QImage displayImage;          // import picker: 54 x 54 cover
    int imageWidth = 0;
    int imageHeight = 0;

private:
    bool isChecked_ = false;
};
