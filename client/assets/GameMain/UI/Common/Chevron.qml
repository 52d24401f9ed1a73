import QtQuick
import Zishi.Ui 1.0

// A drawn chevron, one stroke with round ends and a round joint, pointing `direction`: "left",
// "right" or "down". A path on a canvas, because two bars turned about their ends never quite meet
// on the software back end.
Canvas {
    id: root
    property string direction: "right"
    property color tint: Theme.secondary
    property real stroke: Theme.borderWidth

    width: Theme.spacing
    height: Theme.spacing
    onDirectionChanged: requestPaint()
    onTintChanged: requestPaint()
    onStrokeChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const pad = stroke / 2 + 1;
        const across = direction === "down";
        // Arms at 45 degrees: the chevron is half as deep as it is long, centred in the box.
        const span = Math.min(across ? width : height, (across ? height : width) * 2) - pad * 2;
        const depth = span / 2;
        const cx = width / 2;
        const cy = height / 2;
        ctx.strokeStyle = tint;
        ctx.lineWidth = stroke;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.beginPath();
        if (direction === "left") {
            ctx.moveTo(cx + depth / 2, cy - span / 2);
            ctx.lineTo(cx - depth / 2, cy);
            ctx.lineTo(cx + depth / 2, cy + span / 2);
        } else if (direction === "down") {
            ctx.moveTo(cx - span / 2, cy - depth / 2);
            ctx.lineTo(cx, cy + depth / 2);
            ctx.lineTo(cx + span / 2, cy - depth / 2);
        } else {
            ctx.moveTo(cx - depth / 2, cy - span / 2);
            ctx.lineTo(cx + depth / 2, cy);
            ctx.lineTo(cx - depth / 2, cy + span / 2);
        }
        ctx.stroke();
    }
}
