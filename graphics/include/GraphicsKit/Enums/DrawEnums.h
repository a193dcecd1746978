#ifndef VEL_GRAPHICSKIT_ENUMS_DRAWENUMS_H
#define VEL_GRAPHICSKIT_ENUMS_DRAWENUMS_H

#include <GraphicsKit/Enums/StringEnCoding.h>

namespace Vel {
namespace GraphicsKit {

// The drawing enumerations, each a 32-bit integer (a value read from outside
// may hold any number). Their numbers are what drawing documents and
// other libraries hold; the enumerators carry the names that documents
// write, misspellings included. The classes that own an enumeration
// (drawing objects, tools, align actions) take these under their own scope.

enum DrawProperty : int {
    DrawProperty_Self = 0,
    DrawProperty_Shadow = 1,
    DrawProperty_ShadowSelf = 2,
    DrawProperty_Text = 3,
    DrawProperty_TextAdvance = 4
};

enum FontFigure : int {
    FontFigure_Regular = 0,
    FontFigure_LeftSlant = 1,
    FontFigure_RightSlant = 2,
    FontFigure_LeftShrug = 3,
    FontFigure_RightShrug = 4
};

enum FontStyle : int {
    FontStyle_Regular = 0,
    FontStyle_BOLD = 1,
    FontStyle_SLANT_ITALIC = 2,
    FontStyle_SLANT_OBLIQUE = 3,
    FontStyle_SLANT_ITALIC_BOLD = 4,
    FontStyle_SLANT_OBLIQUE_BOLD = 5
};

enum LabelAlignment : int {
    LabelAlignment_Left = 0,
    LabelAlignment_Center = 1,
    LabelAlignment_Right = 2,
    LabelAlignment_UpLeft = 3,
    LabelAlignment_UpCenter = 4,
    LabelAlignment_UpRight = 5,
    LabelAlignment_DownLeft = 6,
    LabelAlignment_DownCenter = 7,
    LabelAlignment_DownRight = 8
};

enum FillStyle : int { FillStyle_Soild = 0, FillStyle_LinerGradual = 1, FillStyle_RadiaGradual = 2, FillStyle_Texture = 3 };

enum PatternStyle : int { PatternStyle_None = 0, PatternStyle_Point = 1, PatternStyle_Line = 2, PatternStyle_Grid = 3 };

enum LineCap : int { LineCap_Flat = 0, LineCap_Round = 1, LineCap_Square = 2, LineCap_Arrow = 3 };

enum CustomLineCap : int {
    CustomLineCap_None = 0,
    CustomLineCap_Arrow1 = 1,
    CustomLineCap_Arrow2 = 2,
    CustomLineCap_Arrow3 = 3,
    CustomLineCap_Arrow4 = 4,
    CustomLineCap_Arrow5 = 5,
    CustomLineCap_Custom = 100
};

enum LineJoin : int { LineJoin_Miter = 0, LineJoin_Round = 1, LineJoin_Bevel = 2 };

enum LineStyle : int { LineStyle_Solid = 0, LineStyle_Dash = 1, LineStyle_SolidCap = 2, LineStyle_DashCap = 3 };

enum DrawObjectType : int {
    DrawObjectType_Unknown = 0,
    DrawObjectType_Rectangle = 1,
    DrawObjectType_Circle = 2,
    DrawObjectType_Arc = 3,
    DrawObjectType_Pie = 4,
    DrawObjectType_Arch = 5,
    DrawObjectType_Ellipse = 6,
    DrawObjectType_Polyline = 7,
    DrawObjectType_Polygon = 8,
    DrawObjectType_Bezier = 9,
    DrawObjectType_BezierClosed = 10,
    DrawObjectType_Curve = 11,
    DrawObjectType_CurveClosed = 12,
    DrawObjectType_Label = 13,
    DrawObjectType_LabelPoint = 14,
    DrawObjectType_Point = 15,
    DrawObjectType_Image = 16,
    DrawObjectType_LinkLine = 17,
    DrawObjectType_Balloon = 18,
    DrawObjectType_Table = 19,
    DrawObjectType_Group = 20
};

// 14 (label point) and 21 (symbolizer) have no name in documents.
enum DrawToolType : int {
    DrawToolType_Pointer = 0,
    DrawToolType_Rectangle = 1,
    DrawToolType_Circle = 2,
    DrawToolType_Arc = 3,
    DrawToolType_Pie = 4,
    DrawToolType_Arch = 5,
    DrawToolType_Ellipse = 6,
    DrawToolType_Polyline = 7,
    DrawToolType_Polygon = 8,
    DrawToolType_Bezier = 9,
    DrawToolType_BezierClosed = 10,
    DrawToolType_Curve = 11,
    DrawToolType_CurveClosed = 12,
    DrawToolType_Label = 13,
    DrawToolType_LabelPoint = 14,
    DrawToolType_Image = 15,
    DrawToolType_Group = 16,
    DrawToolType_LineFluent = 17,
    DrawToolType_LinkLine = 18,
    DrawToolType_Balloon = 19,
    DrawToolType_Table = 20,
    DrawToolType_Symbolizer = 21,
    DrawToolType_Point = 22,
    DrawToolType_NumberOfDrawTools = 23
};

// 0 to 6 are spelt "Uint", 7 to 9 "Unit".
enum UnitType : int {
    UintType_Uknown = 0,
    UintType_Pixel = 1,
    UintType_Point = 2,
    UintType_Inch = 3,
    UintType_Document = 4,
    UintType_Millimeter = 5,
    UintType_Centimeter = 6,
    UnitType_Meter = 7,
    UnitType_Kilometer = 8,
    UnitType_Degree = 9
};

enum DrawPointType : int {
    DrawPointType_Square = 1,
    DrawPointType_Circle = 2,
    DrawPointType_Cross = 3,
    DrawPointType_X = 4,
    DrawPointType_Diamond = 5
};

enum AlignStyle : int {
    AlignStyle_Left = 0,
    AlignStyle_Right = 1,
    AlignStyle_Up = 2,
    AlignStyle_Down = 3,
    AlignStyle_HorizonMidlle = 4,
    AlignStyle_VerticalMidlle = 5,
    AlignStyle_PanelMidlle = 6,
    AlignStyle_PanelHorizonMidlle = 7,
    AlignStyle_PanelVerticalMidlle = 8
};

enum ArrayDiretionStyle : int {
    ArrayDiretionStyle_Horizon = 0,
    ArrayDiretionStyle_Vertical = 1,
    ArrayDiretionStyle_NorthWest2SouthEast = 2,
    ArrayDiretionStyle_NorthEest2SouthWast = 3,
    ArrayDiretionStyle_None = 4
};

enum ArrayDistanceStyle : int {
    ArrayDistanceStyle_Left = 0,
    ArrayDistanceStyle_HorizonMid = 1,
    ArrayDistanceStyle_Right = 2,
    ArrayDistanceStyle_HorizonDis = 3,
    ArrayDistanceStyle_Up = 4,
    ArrayDistanceStyle_VerticalMid = 5,
    ArrayDistanceStyle_Down = 6,
    ArrayDistanceStyle_VerticalDis = 7,
    ArrayDistanceStyle_None = 8
};

enum BalloonType : int { BalloonType_Unknown = -1, BalloonType_Rect = 0, BalloonType_Ellipse = 1, BalloonType_Cloud = 2 };

enum DrawLayerType : int { DrawLayerType_Unknow = 0, DrawLayerType_Single = 1, DrawLayerType_Group = 2 };

enum SurfaceType : int {
    SurfaceType_Uknown = 0,
    SurfaceType_Image = 1,
    SurfaceType_PNG = 2,
    SurfaceType_PDF = 3,
    SurfaceType_PS = 4,
    SurfaceType_SVG = 5,
    SurfaceType_Win32 = 6,
    SurfaceType_Win32Print = 7
};

} // namespace GraphicsKit
} // namespace Vel

#endif
