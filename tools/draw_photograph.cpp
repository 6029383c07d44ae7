// Draws the background photograph: a mid-toned, bluish-grey radiograph of a round
// geared mechanism - a pale spoked wheel inside a heavy case ring, a train of
// toothed wheels, a balance with its spiral spring, bridges, screws, pins and a
// coil spring - 500x500 pixels above one extra bottom row of pure red, written
// as a 24-bit BMP.
//
// Usage: draw_photograph OUTPUT.bmp
//
// Every part is laid down as a density that adds to whatever lies below it, as
// metal in front of an X-ray film does, so overlapping parts show through each
// other. The summed density is softened, its edges lifted and a glow added,
// then the film's exponential response turns it into brightness, and a fine
// grain goes on top.
//
// The output is the same file on every run and machine: the arithmetic is
// plain double + - * / and sqrt, which are exactly rounded; sine, arc tangent
// and the exponential are computed here from those rather than taken from the
// platform's maths library; the grain comes from an integer hash of the pixel
// position with a fixed seed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

#include "BmpFile.h"

namespace {

constexpr int Side = 500;  // the photograph is Side x Side; the file has one more row
constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2.0 * Pi;

// ---------------------------------------------------------------------------
// Reproducible maths

double Clamp(double value, double low, double high) {
    return value < low ? low : (value > high ? high : value);
}

double Mix(double from, double to, double t) {
    return from + (to - from) * t;
}

// The same angle in [-Pi, Pi].
double WrapAngle(double angle) {
    return angle - TwoPi * std::floor(angle / TwoPi + 0.5);
}

// The angle moved by whole periods to within half a period of zero.
double WrapPeriod(double angle, double period) {
    return angle - period * std::floor(angle / period + 0.5);
}

// Taylor series on [-Pi, Pi]; the first term left out is below 1e-13.
double Sine(double angle) {
    const double x = WrapAngle(angle);
    const double square = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 12; ++n) {
        term *= -square / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double Cosine(double angle) {
    return Sine(angle + Pi / 2.0);
}

// For |z| <= 1: two half-angle steps bring z below tan(Pi / 16), where the
// series converges fast.
double ArcTan(double z) {
    for (int halving = 0; halving < 2; ++halving) {
        z /= 1.0 + std::sqrt(1.0 + z * z);
    }
    const double square = z * z;
    double power = z;
    double sum = 0.0;
    for (int k = 0; k <= 10; ++k) {
        sum += (k % 2 == 0 ? power : -power) / static_cast<double>(2 * k + 1);
        power *= square;
    }
    return 4.0 * sum;
}

// The angle of (x, y) in [-Pi, Pi]; y grows downward, so angles turn clockwise on screen.
double ArcTan2(double y, double x) {
    if (x == 0.0 && y == 0.0) {
        return 0.0;
    }
    if (std::fabs(y) <= std::fabs(x)) {
        const double angle = ArcTan(y / x);
        if (x > 0.0) {
            return angle;
        }
        return y >= 0.0 ? angle + Pi : angle - Pi;
    }
    return (y > 0.0 ? Pi / 2.0 : -Pi / 2.0) - ArcTan(x / y);
}

// e^-x for x >= 0: a short series for x / 1024, squared ten times.
double ExpNegative(double x) {
    const double y = x / 1024.0;
    double result = 1.0 - y * (1.0 - y * (0.5 - y * (1.0 / 6.0 - y * (1.0 / 24.0 - y / 120.0))));
    for (int squaring = 0; squaring < 10; ++squaring) {
        result *= result;
    }
    return result;
}

// The smooth minimum of two distances, rounding the corner where they meet by k.
double SmoothMin(double a, double b, double k) {
    const double h = Clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return Mix(b, a, h) - k * h * (1.0 - h);
}

double SmoothMax(double a, double b, double k) {
    return -SmoothMin(-a, -b, k);
}

// A pseudo-random value in [-0.5, 0.5) for an integer position.
double Noise(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<double>(h >> 8) / 16777216.0 - 0.5;
}

// ---------------------------------------------------------------------------
// Geometry

struct Point {
    double x = 0.0;
    double y = 0.0;
};

Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
Point operator*(Point a, double s) {
    return {a.x * s, a.y * s};
}

double Dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
double Length(Point a) {
    return std::sqrt(Dot(a, a));
}

Point Polar(Point centre, double radius, double angle) {
    return {centre.x + radius * Cosine(angle), centre.y + radius * Sine(angle)};
}

// Signed distances: negative inside the shape, positive outside.

double CircleDistance(Point p, Point centre, double radius) {
    return Length(p - centre) - radius;
}

double RingDistance(Point p, Point centre, double radius, double halfWidth) {
    return std::fabs(Length(p - centre) - radius) - halfWidth;
}

double SegmentDistance(Point p, Point a, Point b) {
    const Point ab = b - a;
    const double t = Clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0, 1.0);
    return Length(p - (a + ab * t));
}

double CapsuleDistance(Point p, Point a, Point b, double radius) {
    return SegmentDistance(p, a, b) - radius;
}

// A rectangle of the given half sizes, turned by angle about its centre.
double RectangleDistance(Point p, Point centre, double halfLength, double halfWidth, double angle) {
    const Point d = p - centre;
    const double c = Cosine(angle);
    const double s = Sine(angle);
    const double along = std::fabs(d.x * c + d.y * s) - halfLength;
    const double across = std::fabs(-d.x * s + d.y * c) - halfWidth;
    const double outside = Length({std::fmax(along, 0.0), std::fmax(across, 0.0)});
    return outside + std::fmin(std::fmax(along, across), 0.0);
}

// ---------------------------------------------------------------------------
// The film: one density value per pixel

class Film {
  public:
    explicit Film(double fill = 0.0) : values_(static_cast<std::size_t>(Side * Side), fill) {}

    double& At(int x, int y) { return values_[Index(x, y)]; }
    double At(int x, int y) const { return values_[Index(x, y)]; }

  private:
    static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y * Side + x); }

    std::vector<double> values_;
};

// The pixels a part can touch, clipped to the picture; right and bottom excluded.
struct Box {
    int left = 0;
    int top = 0;
    int right = Side;
    int bottom = Side;
};

int ClipToSide(double coordinate) {
    return static_cast<int>(Clamp(std::floor(coordinate), 0.0, static_cast<double>(Side)));
}

Box Around(Point centre, double reach) {
    return {ClipToSide(centre.x - reach - 2.0), ClipToSide(centre.y - reach - 2.0),
            ClipToSide(centre.x + reach + 3.0), ClipToSide(centre.y + reach + 3.0)};
}

Box Spanning(Point a, Point b, double reach) {
    return {ClipToSide(std::fmin(a.x, b.x) - reach - 2.0),
            ClipToSide(std::fmin(a.y, b.y) - reach - 2.0),
            ClipToSide(std::fmax(a.x, b.x) + reach + 3.0),
            ClipToSide(std::fmax(a.y, b.y) + reach + 3.0)};
}

// Adds density times the part's coverage of each pixel in the box. Coverage
// comes from the signed distance at the pixel centre, blended over one pixel
// so that edges are smooth.
template <typename Distance>
void Deposit(Film& film, Box box, double density, const Distance& distance) {
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const Point centre{static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5};
            const double coverage = Clamp(0.5 - distance(centre), 0.0, 1.0);
            film.At(x, y) += density * coverage;
        }
    }
}

// ---------------------------------------------------------------------------
// Toothed wheels

struct Gear {
    Point centre;
    int teeth = 12;
    double module = 3.6;     // pitch diameter per tooth, in pixels
    double phase = 0.0;      // angle of the middle of one tooth
    int spokes = 0;          // 0 for a solid wheel
    double spokeCurl = 0.0;  // how far a spoke turns between hub and rim, radians
    double density = 0.3;

    double PitchRadius() const { return module * teeth / 2.0; }
    double TipRadius() const { return PitchRadius() + module; }
    double RootRadius() const { return PitchRadius() - 1.25 * module; }
    double RimInner() const { return RootRadius() - std::fmax(2.2 * module, 0.09 * PitchRadius()); }
    double HubRadius() const { return std::fmax(2.5 * module, 0.16 * PitchRadius()); }
    double BoreRadius() const { return std::fmax(1.6, 0.35 * HubRadius()); }
};

// Straight flanks leaning 20 degrees, half a circular pitch thick at the pitch circle.
double ToothDistance(const Gear& gear, double radius, double angle) {
    const double toothAngle = TwoPi / gear.teeth;
    const double offset = WrapPeriod(angle - gear.phase, toothAngle);
    const double halfWidth = 0.785 * gear.module + 0.364 * (gear.PitchRadius() - radius);
    return std::fmax(radius * std::fabs(offset) - halfWidth, radius - gear.TipRadius());
}

// The open windows between rim, hub and spokes; spokes are wider at the hub.
double WindowDistance(const Gear& gear, double radius, double angle) {
    const double rimInner = gear.RimInner();
    const double hub = gear.HubRadius();
    const double along = Clamp((radius - hub) / (rimInner - hub), 0.0, 1.0);
    const double spokeAngle = TwoPi / gear.spokes;
    const double offset =
        WrapPeriod(angle - gear.phase - gear.spokeCurl * along - spokeAngle / 2.0, spokeAngle);
    const double halfWidth = Mix(1.0, 0.65, along) * 0.5 * std::sqrt(gear.PitchRadius()) + 0.5;
    const double fromSpoke = radius * std::fabs(Sine(offset)) - halfWidth;
    const double corner = 0.25 * (rimInner - hub) + 1.0;
    return SmoothMax(SmoothMax(radius - rimInner, hub - radius, corner), -fromSpoke, corner);
}

double GearDistance(const Gear& gear, Point p) {
    const Point d = p - gear.centre;
    const double radius = Length(d);
    const double angle = ArcTan2(d.y, d.x);
    const double outline = SmoothMin(radius - gear.RootRadius(), ToothDistance(gear, radius, angle),
                                     0.4 * gear.module);
    double body = outline;
    if (gear.spokes > 0) {
        body = std::fmax(body, -WindowDistance(gear, radius, angle));
    }
    return std::fmax(body, gear.BoreRadius() - radius);
}

void DrawGear(Film& film, const Gear& gear) {
    Deposit(film, Around(gear.centre, gear.TipRadius()), gear.density,
            [&gear](Point p) { return GearDistance(gear, p); });
}

// Places a wheel so that it meshes with the driver, in the given direction from
// the driver's centre: its teeth fall into the driver's gaps.
Gear MeshedWith(const Gear& driver, Gear wheel, double direction) {
    wheel.centre = Polar(driver.centre, driver.PitchRadius() + wheel.PitchRadius(), direction);
    const double driverAngle = TwoPi / driver.teeth;
    const double wheelAngle = TwoPi / wheel.teeth;
    const double driverOffset = WrapPeriod(direction - driver.phase, driverAngle) / driverAngle;
    wheel.phase = direction + Pi - wheelAngle * (0.5 - driverOffset);
    return wheel;
}

// A wheel of fewer teeth on the same arbor.
Gear PinionOf(const Gear& wheel, int teeth, double density) {
    Gear pinion;
    pinion.centre = wheel.centre;
    pinion.teeth = teeth;
    pinion.module = wheel.module;
    pinion.phase = wheel.phase;
    pinion.density = density;
    return pinion;
}

// ---------------------------------------------------------------------------
// Small parts

void DrawRing(Film& film, Point centre, double radius, double halfWidth, double density) {
    Deposit(film, Around(centre, radius + halfWidth), density,
            [=](Point p) { return RingDistance(p, centre, radius, halfWidth); });
}

void DrawDisc(Film& film, Point centre, double radius, double density) {
    Deposit(film, Around(centre, radius), density,
            [=](Point p) { return CircleDistance(p, centre, radius); });
}

// A screw seen end on: the head with its rim, the denser shank below it, and
// the slot, where the metal is thinnest.
void DrawScrew(Film& film, Point centre, double radius, double slotAngle) {
    DrawDisc(film, centre, radius, 0.4);
    DrawRing(film, centre, radius - 1.2, 1.0, 0.2);
    DrawDisc(film, centre, 0.55 * radius, 0.4);
    Deposit(film, Around(centre, radius), -0.75, [=](Point p) {
        return std::fmax(RectangleDistance(p, centre, radius, 0.16 * radius + 0.7, slotAngle),
                         CircleDistance(p, centre, radius - 1.5));
    });
}

// A pin seen along its length: small and dense.
void DrawPin(Film& film, Point centre, double radius) {
    DrawDisc(film, centre, radius, 1.1);
}

// A bearing jewel pressed into a plate: a ring around the arbor.
void DrawJewel(Film& film, Point centre, double radius) {
    DrawRing(film, centre, radius, 0.28 * radius, 0.32);
    DrawPin(film, centre, 0.3 * radius);
}

// A flat spiral of wire, turns apart by pitch, seen from above.
double SpiralDistance(Point p, Point centre, double innerRadius, double pitch, int turns,
                      double phase) {
    const Point d = p - centre;
    const double radius = Length(d);
    const double turn = (ArcTan2(d.y, d.x) - phase + Pi) / TwoPi;  // 0..1 round the circle
    const double nearest = std::floor((radius - innerRadius) / pitch - turn + 0.5);
    double best = 1e9;
    for (double k = nearest - 1.0; k <= nearest + 1.0; k += 1.0) {
        const double lap = Clamp(k, 0.0, static_cast<double>(turns - 1));
        best = std::fmin(best, std::fabs(radius - (innerRadius + pitch * (lap + turn))));
    }
    return best;
}

void DrawSpiralSpring(Film& film, Point centre, double innerRadius, double pitch, int turns) {
    const double outer = innerRadius + pitch * turns;
    Deposit(film, Around(centre, outer + 1.0), 0.5, [=](Point p) {
        return SpiralDistance(p, centre, innerRadius, pitch, turns, 0.7) - 0.75;
    });
}

// A helical spring seen from the side, slightly from one end, so each coil
// shows as an open loop.
std::vector<Point> CoilPath(Point start, Point end, double radius, int coils) {
    const Point axis = end - start;
    const double length = Length(axis);
    const Point along = axis * (1.0 / length);
    const Point across{-along.y, along.x};
    const int samples = coils * 48;
    std::vector<Point> path;
    for (int i = 0; i <= samples; ++i) {
        const double t = TwoPi * coils * i / samples;
        const double forward = length * i / samples + 0.5 * radius * Sine(t);
        path.push_back(start + along * forward + across * (radius * Cosine(t)));
    }
    return path;
}

void DrawCoilSpring(Film& film, Point start, Point end, double radius, int coils) {
    const std::vector<Point> path = CoilPath(start, end, radius, coils);
    Deposit(film, Spanning(start, end, radius + 2.0), 0.55, [&path](Point p) {
        double best = 1e9;
        for (std::size_t i = 1; i < path.size(); ++i) {
            best = std::fmin(best, SegmentDistance(p, path[i - 1], path[i]));
        }
        return best - 1.1;
    });
}

// A plate that holds arbors: a rounded bar along a bent line, with a hole at
// each bend for an arbor.
void DrawBridge(Film& film, const std::vector<Point>& line, double halfWidth, double density) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point a = line[i - 1];
        const Point b = line[i];
        const bool firstPiece = i == 1;
        Deposit(film, Spanning(a, b, halfWidth), density, [=](Point p) {
            const double piece = CapsuleDistance(p, a, b, halfWidth);
            // Pieces meet at a shared end: leave its disc to the first of them.
            return firstPiece ? piece : std::fmax(piece, -CircleDistance(p, a, halfWidth));
        });
    }
    for (const Point& arbor : line) {
        DrawDisc(film, arbor, 0.3 * halfWidth, -density);
    }
}

// ---------------------------------------------------------------------------
// The mechanism

const Point Centre{250.0, 250.0};

void DrawCase(Film& film) {
    DrawDisc(film, Centre, 228.0, 0.05);       // the base plate
    DrawRing(film, Centre, 224.0, 9.0, 0.75);  // the heavy case ring,
    DrawRing(film, Centre, 216.5, 1.5, 0.15);  // bevelled on both edges
    DrawRing(film, Centre, 231.5, 1.5, 0.15);
    DrawRing(film, Centre, 237.0, 2.0, 0.35);  // its outer lip
    DrawRing(film, Centre, 211.5, 1.5, 0.3);   // its inner step
    for (int i = 0; i < 4; ++i) {
        const double angle = Pi / 4.0 + i * Pi / 2.0;
        DrawScrew(film, Polar(Centre, 224.0, angle), 7.5, angle + 0.6 * i);
    }
    for (int i = 0; i < 24; ++i) {
        DrawPin(film, Polar(Centre, 237.0, TwoPi * i / 24.0 + 0.13), 1.4);
    }
}

// The great wheel: a pale spoked ring that fills the case.
Gear GreatWheel() {
    Gear wheel;
    wheel.centre = Centre;
    wheel.teeth = 108;
    wheel.phase = 0.02;
    wheel.spokes = 5;
    wheel.spokeCurl = 0.45;
    wheel.density = 0.3;
    return wheel;
}

// A spoked wheel's rim is thicker than its spokes and shows paler.
void DrawRim(Film& film, const Gear& wheel, double density) {
    const double middle = 0.5 * (wheel.RootRadius() + wheel.RimInner());
    const double halfWidth = 0.5 * (wheel.RootRadius() - wheel.RimInner());
    DrawRing(film, wheel.centre, middle, halfWidth, density);
}

void DrawGreatWheel(Film& film, const Gear& wheel) {
    DrawGear(film, wheel);
    DrawRim(film, wheel, 0.4);
    DrawRing(film, Centre, wheel.HubRadius() - 2.0, 2.5, 0.25);
}

Gear TrainWheel(int teeth, int spokes, double curl, double density) {
    Gear wheel;
    wheel.teeth = teeth;
    wheel.spokes = spokes;
    wheel.spokeCurl = curl;
    wheel.density = density;
    return wheel;
}

struct Train {
    std::vector<Gear> wheels;
    std::vector<Gear> pinions;
};

// Wheels driven from the centre pinion, each meshing with the one it is placed against.
Train GearTrain() {
    const Gear centrePinion = PinionOf(GreatWheel(), 12, 0.35);
    const Gear third = MeshedWith(centrePinion, TrainWheel(38, 6, 0.0, 0.3), -0.87);
    const Gear fourth = MeshedWith(third, TrainWheel(16, 4, 0.0, 0.32), 0.35);
    const Gear lower = MeshedWith(centrePinion, TrainWheel(44, 5, -0.5, 0.28), 2.27);
    const Gear side = MeshedWith(lower, TrainWheel(14, 0, 0.0, 0.34), 3.49);
    const Gear under = MeshedWith(lower, TrainWheel(24, 3, 0.3, 0.3), 0.35);
    Train train;
    train.wheels = {third, fourth, lower, side, under};
    train.pinions = {centrePinion, PinionOf(third, 10, 0.3), PinionOf(lower, 11, 0.3),
                     PinionOf(under, 9, 0.3)};
    return train;
}

// The oscillator: a rimmed balance with weighting screws, and its spiral spring.
void DrawBalance(Film& film, Point centre) {
    DrawRing(film, centre, 50.0, 3.5, 0.5);
    Deposit(film, Around(centre, 50.0), 0.38, [=](Point p) {
        return std::fmax(RectangleDistance(p, centre, 50.0, 3.0, 0.5),
                         CircleDistance(p, centre, 51.0));
    });
    for (int i = 0; i < 12; ++i) {
        DrawDisc(film, Polar(centre, 55.5, 0.5 + TwoPi * i / 12.0), 2.6, 0.6);
    }
    DrawSpiralSpring(film, centre, 9.0, 3.1, 10);
    DrawDisc(film, centre, 6.0, 0.45);
    DrawJewel(film, centre, 4.0);
}

void DrawBridges(Film& film, const Train& train, Point balance) {
    const Gear& third = train.wheels[0];
    const Gear& fourth = train.wheels[1];
    const Gear& lower = train.wheels[2];
    const Gear& under = train.wheels[4];
    DrawBridge(film, {Centre, third.centre, fourth.centre, Polar(Centre, 205.0, -0.2)}, 13.0, 0.13);
    DrawBridge(film, {Polar(Centre, 205.0, 2.95), lower.centre, under.centre}, 12.0, 0.12);
    DrawBridge(film, {balance, Polar(Centre, 200.0, -2.05)}, 15.0, 0.14);
    DrawScrew(film, Polar(Centre, 198.0, -0.2), 6.0, 0.3);
    DrawScrew(film, Polar(Centre, 198.0, 2.95), 6.0, 1.2);
    DrawScrew(film, Polar(Centre, 190.0, -2.05), 6.5, 2.0);
    DrawScrew(film, Centre + Point{-30.0, -34.0}, 5.0, 0.9);
}

void DrawSmallParts(Film& film, const Train& train) {
    for (const Gear& wheel : train.wheels) {
        DrawJewel(film, wheel.centre, 4.5);
    }
    DrawJewel(film, Centre, 5.5);
    DrawCoilSpring(film, {350.0, 288.0}, {398.0, 362.0}, 8.0, 8);
    DrawPin(film, {345.0, 281.0}, 2.2);
    DrawPin(film, {403.0, 369.0}, 2.2);
    // A click: a small lever on its pivot, and a little idle wheel.
    const auto lever = [](Point p) {
        return CapsuleDistance(p, {262.0, 392.0}, {300.0, 420.0}, 4.0);
    };
    Deposit(film, Spanning({262.0, 392.0}, {300.0, 420.0}, 5.0), 0.3, lever);
    DrawScrew(film, {262.0, 392.0}, 4.5, 0.4);
    Gear idler = TrainWheel(11, 0, 0.0, 0.4);
    idler.module = 2.4;
    idler.centre = {120.0, 235.0};
    DrawGear(film, idler);
    const Point loosePins[] = {{330.0, 95.0},  {110.0, 330.0}, {420.0, 160.0},
                               {180.0, 200.0}, {300.0, 300.0}, {95.0, 180.0}};
    for (const Point& pin : loosePins) {
        DrawPin(film, pin, 1.8);
    }
}

Film ExposeMechanism() {
    Film film;
    DrawCase(film);
    const Gear wheel = GreatWheel();
    DrawGreatWheel(film, wheel);
    const Train train = GearTrain();
    for (const Gear& pinion : train.pinions) {
        DrawGear(film, pinion);
    }
    for (const Gear& gear : train.wheels) {
        DrawGear(film, gear);
        if (gear.spokes > 0) {
            DrawRim(film, gear, 0.12);
        }
    }
    const Point balance{150.0, 148.0};
    DrawBalance(film, balance);
    DrawBridges(film, train, balance);
    DrawSmallParts(film, train);
    return film;
}

// ---------------------------------------------------------------------------
// Developing the film

// A box blur along one axis, edges repeated.
Film BlurOnce(const Film& in, int radius, bool horizontal) {
    Film out;
    const double weight = 1.0 / (2 * radius + 1);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            double sum = 0.0;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = horizontal ? std::clamp(x + k, 0, Side - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + k, 0, Side - 1);
                sum += in.At(sx, sy);
            }
            out.At(x, y) = sum * weight;
        }
    }
    return out;
}

// Repeated box blurs approach a Gaussian.
Film Blur(const Film& in, int radius, int passes) {
    Film out = in;
    for (int pass = 0; pass < passes; ++pass) {
        out = BlurOnce(BlurOnce(out, radius, true), radius, false);
    }
    return out;
}

// The exposure of each pixel: the slightly soft density, its edges lifted
// against the surroundings, and a wide glow of scattered radiation.
Film Exposure(const Film& density) {
    const Film soft = Blur(density, 1, 1);
    const Film near = Blur(density, 3, 2);
    const Film glow = Blur(density, 12, 3);
    Film exposure;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const double edge = soft.At(x, y) - near.At(x, y);
            exposure.At(x, y) = soft.At(x, y) + 1.6 * edge + 0.25 * glow.At(x, y);
        }
    }
    return exposure;
}

// Brightness 0..1 of one pixel: the film's response, a faint fog brighter
// toward the middle, and grain in two sizes.
double Develop(double exposure, int x, int y) {
    const double dx = (x + 0.5 - Centre.x) / Side;
    const double dy = (y + 0.5 - Centre.y) / Side;
    const double fog = 0.025 * (1.0 - 2.0 * (dx * dx + dy * dy)) + 0.015;
    const double response = 1.0 - ExpNegative(1.0 * std::fmax(exposure, 0.0));
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    const double grain = 0.022 * Noise(ux, uy, 7) + 0.016 * Noise(ux / 2, uy / 2, 11);
    return Clamp(fog + 0.85 * response + grain * (0.5 + response), 0.0, 1.0);
}

// Bluish grey in mid tones: from a dark slate where the film saw no metal to
// a pale steel for the densest parts, blue a little above green, green a
// little above red. Every tone keeps its relative luminance between about
// 0.10 and 0.29, so that a black and a white square each stand out at a
// contrast of 3:1 or more wherever they lie.
bmp::Rgb Tint(double brightness) {
    const double green = 92.0 + 55.0 * brightness;
    const auto channel = [](double level) {
        return static_cast<std::uint8_t>(Clamp(std::floor(level + 0.5), 0.0, 255.0));
    };
    return {channel(green - 22.0), channel(green), channel(green + 28.0)};
}

std::vector<bmp::Rgb> Photograph() {
    const Film exposure = Exposure(ExposeMechanism());
    std::vector<bmp::Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(Side * (Side + 1)));
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            pixels.push_back(Tint(Develop(exposure.At(x, y), x, y)));
        }
    }
    // The bottom row is pure red.
    pixels.insert(pixels.end(), Side, bmp::Rgb{255, 0, 0});
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: draw_photograph OUTPUT.bmp\n";
        return 2;
    }
    const bmp::Bytes file = bmp::Encode24(Side, Side + 1, Photograph());
    if (!bmp::Save(argv[1], file)) {
        std::cerr << "draw_photograph: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
