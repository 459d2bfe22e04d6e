// A three-component float vector: positions, rotations and velocities of
// animated objects.
#pragma once

#include <cmath>

struct KvVector3
{
    float x = 0;
    float y = 0;
    float z = 0;

    KvVector3() = default;
    KvVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    KvVector3 operator+(const KvVector3& o) const { return KvVector3(x + o.x, y + o.y, z + o.z); }
    KvVector3 operator-(const KvVector3& o) const { return KvVector3(x - o.x, y - o.y, z - o.z); }
    KvVector3 operator*(float f) const { return KvVector3(x * f, y * f, z * f); }
    KvVector3& operator+=(const KvVector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    bool operator==(const KvVector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const KvVector3& o) const { return !(*this == o); }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    bool IsZero() const { return x == 0 && y == 0 && z == 0; }
    // The same direction with length 1; the zero vector stays zero.
    KvVector3 Normalised() const
    {
        const float length = Length();
        return length > 0 ? *this * (1.0f / length) : KvVector3();
    }
    // Every axis within epsilon of the other's.
    bool IsNear(const KvVector3& o, float epsilon) const
    {
        return std::fabs(x - o.x) <= epsilon && std::fabs(y - o.y) <= epsilon && std::fabs(z - o.z) <= epsilon;
    }
};
