#pragma once

#include "main.pb.h"
#include "ui/Elements.h"
#include "ui/UGuiComponent.h"

// The word's header card: seal or picture, name, code, status line and description. The picture
// (the element the form's avatar shows in) and the owner's buttons are the form's to drive.
class StockHeaderPanel : public UGuiComponent
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;

    // Nothing of the word shown before, and the code of word `id` while it loads.
    void Clear(int id);
    void Show(const StockDetail& detail);

    // Where the word's picture shows.
    ui::Image& Picture() { return imgIcon; }

  private:
    ui::Image imgIcon{this, "Icon/Image"};
    ui::Label txtGlyph{this, "Icon/Glyph"};
    ui::Label txtName{this, "Name"};
    ui::Label txtDescription{this, "Description"};
    ui::Label txtCode{this, "Code"};
    ui::Label txtStatus{this, "Status"};
};
