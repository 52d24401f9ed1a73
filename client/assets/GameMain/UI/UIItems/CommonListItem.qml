import QtQuick
import "../Common"

// One row of the common list and of the ranking, made by the list's view for the rows on screen. CommonListForm binds
// its Button; the texts come from the row's data.
ListRow {
    required property int index
    required property string rowMain
    required property string rowDescription
    required property string rowRight
    required property int rowTrend
    required property bool rowHasTrend
    required property int rowFlash
    required property int rowFlashSerial
    required property int rowSide
    required property string rowTime
    required property string rowProgress
    required property bool rowOwn
    required property string rowHint
    required property int rowPlace

    objectName: "CommonListItem(Clone)"
    width: ListView.view ? ListView.view.width : 0
    mainText: rowMain
    descriptionText: rowDescription
    rightText: rowRight
    trend: rowTrend
    useTrend: rowHasTrend
    flashDirection: rowFlash
    flashSerial: rowFlashSerial
    side: rowSide
    timeText: rowTime
    progressText: rowProgress
    own: rowOwn
    hintText: rowHint
    place: rowPlace
}
