// Salinity, pressure and oxygen values: the figures our users know from the
// loggers, and how far they lie from the published oceanographic standards.
#include <gtest/gtest.h>

#include <cmath>

#include "logger/SalinityConductivity.h"

namespace salinity_oxygen_test {

namespace {

// Four-decimal agreement with the figures of the loggers' documentation.
constexpr double kFourDecimals = 0.00005;

TEST(SalinityTest, KnownValues) {
    struct Case {
        double conductivity;
        int unit;
        double salinity;
    };
    const Case cases[] = {
        {53.087, kMilliSiemensPerCm, 34.9997},
        {1000, kMicroSiemensPerCm, 0.4918},
        {53087, kMicroSiemensPerCm, 34.9997},
        {53.087, 5, 34.9997},  // an unknown code is mS/cm
        {0, kMilliSiemensPerCm, 0},
        {0, kMicroSiemensPerCm, 0},
        {-3, kMilliSiemensPerCm, 0},  // negative conductivity counts as none
        {12.5, kAlreadySalinity, 12.5},
        {-1, kAlreadySalinity, -1},  // passed through as it is
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SalinityFromConductivity(c.conductivity, c.unit), c.salinity, kFourDecimals)
            << c.conductivity << " unit " << c.unit;
}

// The practical salinity scale 1978 (UNESCO technical papers in marine
// science 44, 1983) with the low-salinity extension of Hill et al. (1986):
// salinity from the conductivity ratio R to standard sea water of salinity
// 35 at 15 degrees C (42.914 mS/cm), temperature t (degrees C, IPTS-68) and
// pressure p (dbar).
double Pss78(double r, double t, double p) {
    const double a[6] = {0.0080, -0.1692, 25.3851, 14.0941, -7.0261, 2.7081};
    const double b[6] = {0.0005, -0.0056, -0.0066, -0.0375, 0.0636, -0.0144};
    const double c[5] = {0.6766097, 2.00564e-2, 1.104259e-4, -6.9698e-7, 1.0031e-9};
    const double d[4] = {3.426e-2, 4.464e-4, 4.215e-1, -3.107e-3};
    const double e[3] = {2.070e-5, -6.370e-10, 3.989e-15};
    double rt = 0;
    for (int i = 0; i < 5; ++i) rt += c[i] * std::pow(t, i);
    const double rp = 1 + p * (e[0] + e[1] * p + e[2] * p * p) / (1 + d[0] * t + d[1] * t * t + (d[2] + d[3] * t) * r);
    const double ratio = r / (rp * rt);
    const double f = (t - 15) / (1 + 0.0162 * (t - 15));
    double s = 0;
    for (int i = 0; i < 6; ++i) s += (a[i] + f * b[i]) * std::pow(ratio, i / 2.0);
    const double x = 400 * ratio;
    const double y = 100 * ratio;
    s -= a[0] / (1 + 1.5 * x + x * x) + b[0] * f / (1 + std::sqrt(y) + y + y * std::sqrt(y));
    return s;
}

TEST(SalinityTest, ReferenceScaleReproducesItsCheckValues) {
    // Standard sea water: salinity 35 at ratio 1, 15 degrees C.
    EXPECT_NEAR(Pss78(1, 15, 0), 35.0, 1e-4);
    // The UNESCO check value: R = 1.888091 at 40 degrees C and 10000 dbar is 40.
    EXPECT_NEAR(Pss78(1.888091, 40, 10000), 40.0, 1e-4);
}

TEST(SalinityTest, AgreesWithThePracticalSalinityScaleAt25C) {
    // Our salinity is the scale's at 25 degrees C and the surface, with the
    // temperature terms folded into rounded coefficients and 53.087 mS/cm
    // as the reference conductivity where the scale gives 42.914 x rt(25) =
    // 53.065 mS/cm. That 0.041 % in the ratio moves the salinity by about
    // 0.048 % of itself (0.017 at 35); the rounded constant term and the
    // shortened low-salinity denominator add below 0.001. Hence 0.06 % of
    // the salinity plus 0.001.
    for (double c = 0.01; c <= 65; c *= 1.1) {
        const double reference = Pss78(c / 42.914, 25, 0);
        EXPECT_NEAR(SalinityFromConductivity(c, kMilliSiemensPerCm), reference, 0.0006 * reference + 0.001)
            << c << " mS/cm";
    }
}

TEST(PressureTest, KnownValues) {
    EXPECT_NEAR(AltitudeToPressure(0), 1013.2496, kFourDecimals);
    EXPECT_NEAR(AltitudeToPressure(5000), 843.2636, kFourDecimals);
    EXPECT_NEAR(AltitudeToPressure(-2000), 1088.4434, kFourDecimals);
    EXPECT_NEAR(AltitudeToPressure(30000), 301.4417, kFourDecimals);
    EXPECT_EQ(AltitudeToPressure(-5000), AltitudeToPressure(-2000));
    EXPECT_EQ(AltitudeToPressure(40000), AltitudeToPressure(30000));
    // Every table point, and halfway to the next, is the table's own figure.
    for (std::size_t i = 0; i < kAltitudeTable.size(); ++i) {
        const double toHpa = 0.0393700787 * 1000 / 29.53;
        EXPECT_NEAR(AltitudeToPressure(kAltitudeTable[i].feet), kAltitudeTable[i].mmHg * toHpa, 1e-9);
        if (i + 1 < kAltitudeTable.size()) {
            const double mid = (kAltitudeTable[i].feet + kAltitudeTable[i + 1].feet) / 2;
            EXPECT_NEAR(AltitudeToPressure(mid), (kAltitudeTable[i].mmHg + kAltitudeTable[i + 1].mmHg) / 2 * toHpa,
                        1e-9);
        }
    }
    EXPECT_TRUE(std::isnan(AltitudeToPressure(std::nan("")))) << "no read outside the table";

    struct Case {
        double value;
        int unit;
        double hpa;
    };
    const Case cases[] = {
        {1013.25, kHpa, 1013.25},
        {1013.25, kMbar, 1013.25},
        {1013.25, 9, 1013.25},  // an unknown code is hPa
        {101.325, kKpa, 1013.25},
        {29.92, kInHg, 1013.2069},
        {760, kMmHg, AltitudeToPressure(0)},
        {1000, kAltitudeMeters, 898.9059},
        {5000, kAltitudeFeet, 843.2636},
        {-5, kHpa, 0},
        {-5, kKpa, 0},
        {-1, kPsi, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PressureToHpa(c.value, c.unit), c.hpa, kFourDecimals) << c.value << " unit " << c.unit;
}

TEST(PressureTest, ConversionsMatchTheStandardFactors) {
    // hPa per unit: 1 inHg (0 degrees C) = 33.8639, 1 mmHg = 1.333224,
    // 1 psi = 68.94757. The program's factors are rounded to 2e-6.
    EXPECT_NEAR(PressureToHpa(1000, kInHg) / 1000, 33.8639, 33.8639 * 2e-6);
    EXPECT_NEAR(PressureToHpa(1000, kMmHg) / 1000, 1.333224, 1.333224 * 2e-6);
    EXPECT_NEAR(PressureToHpa(1000, kPsi) / 1000, 68.94757, 68.94757 * 2e-6);
    EXPECT_NEAR(PressureToHpa(1000, kKpa) / 1000, 10.0, 1e-12);
}

TEST(PressureTest, AltitudeTableFollowsTheStandardAtmosphere) {
    // The ICAO standard atmosphere below 36089 ft:
    // p = 1013.25 hPa x (1 - 6.8756e-6 x h / ft)^5.2559.
    // The table's own points lie within 0.2 % of it; straight lines between
    // points 500 or 1000 ft apart add below 0.05 % (so 0.1 % up to 15000 ft),
    // the 5000 ft steps above add the chord's sag of up to 0.7 % (so 1 %).
    for (double h = -2000; h <= 30000; h += 50) {
        const double isa = 1013.25 * std::pow(1 - 6.8756e-6 * h, 5.2559);
        const double tolerance = h <= 15000 ? 0.001 : 0.01;
        EXPECT_NEAR(AltitudeToPressure(h), isa, isa * tolerance) << h << " ft";
    }
}

TEST(OxygenTest, WaterTemperatureAndVapourPressure) {
    EXPECT_NEAR(WaterVapourPressure(20), 23.3916, kFourDecimals);
    EXPECT_NEAR(WaterVapourPressure(0), 6.13, 1e-12);
    EXPECT_EQ(WaterTemperatureC(68, kFahrenheit), 20);
    EXPECT_EQ(WaterTemperatureC(68, 7), 20) << "any code but 0 is Fahrenheit";
    EXPECT_EQ(WaterTemperatureC(-5, kCelsius), 0);
    EXPECT_EQ(WaterTemperatureC(14, kFahrenheit), 0);
    // Saturation vapour pressure over water by Buck (1981, 1996):
    // 6.1121 hPa x exp((18.678 - T/234.5) x T / (257.14 + T)). The
    // polynomial stays within 0.6 % of it from 0 to 40 degrees C (0.57 % at
    // 5 degrees, 0.05 hPa: a 0.005 % change of the dry-air pressure).
    for (double t = 0; t <= 40; t += 1) {
        const double buck = 6.1121 * std::exp((18.678 - t / 234.5) * t / (257.14 + t));
        EXPECT_NEAR(WaterVapourPressure(t), buck, buck * 0.006) << t << " C";
    }
}

TEST(OxygenTest, KnownValues) {
    const double air = 1013.25;
    const double po2At20 = 0.2095 * (air - 23.3916);
    EXPECT_NEAR(OxygenSaturation(air, kHpa, po2At20, kHpa, 20, kCelsius), 100, 0.0001);
    EXPECT_NEAR(OxygenSaturation(air, kHpa, po2At20, kHpa, 68, kFahrenheit), 100, 0.0001);
    EXPECT_NEAR(OxygenConcentration(0, kMilliSiemensPerCm, po2At20, kHpa, 20, kCelsius), 9.0905, kFourDecimals);
    EXPECT_NEAR(OxygenConcentration(53.087, kMilliSiemensPerCm, po2At20, kHpa, 20, kCelsius), 7.4103,
                kFourDecimals);
    EXPECT_NEAR(OxygenConcentration(0, kMilliSiemensPerCm, po2At20, kHpa, 68, kFahrenheit), 9.0905, kFourDecimals);
    EXPECT_NEAR(OxygenConcentration(53.087, kMilliSiemensPerCm, po2At20, kHpa, 68, 1), 7.4103, kFourDecimals);
    EXPECT_EQ(OxygenConcentration(53.087, kMilliSiemensPerCm, po2At20, kHpa, 20, kCelsius),
              OxygenConcentration(SalinityFromConductivity(53.087, kMilliSiemensPerCm), kAlreadySalinity, po2At20,
                                  kHpa, 20, kCelsius));
    // Capped at 200 %; at or below the vapour pressure, 100 %.
    EXPECT_EQ(OxygenSaturation(air, kHpa, 500, kHpa, 20, kCelsius), 200);
    EXPECT_EQ(OxygenSaturation(10, kHpa, 2, kHpa, 30, kCelsius), 100);
    EXPECT_EQ(OxygenSaturation(-10, kHpa, 2, kHpa, 30, kCelsius), 100);
    // Below freezing counts as 0 degrees C.
    EXPECT_NEAR(OxygenConcentration(0, kMilliSiemensPerCm, 0.2095 * (air - 6.13), kHpa, -5, kCelsius), 14.6112,
                kFourDecimals);
    // No partial pressure, no oxygen; a negative one counts as none.
    EXPECT_EQ(OxygenConcentration(0, kMilliSiemensPerCm, -20, kHpa, 20, kCelsius), 0);
    EXPECT_EQ(OxygenSaturation(air, kHpa, -20, kHpa, 20, kCelsius), 0);
    // The air pressure may be an altitude: sea level in feet is 1013.2496 hPa.
    EXPECT_NEAR(OxygenSaturation(0, kAltitudeFeet, po2At20, kHpa, 20, kCelsius),
                OxygenSaturation(1013.2496, kHpa, po2At20, kHpa, 20, kCelsius), 1e-3);
    // The partial pressure may come in mbar, and in unknown units as hPa.
    EXPECT_EQ(OxygenConcentration(0, 0, po2At20, kMbar, 20, 0), OxygenConcentration(0, 0, po2At20, kHpa, 20, 0));
}

// Oxygen solubility at 1 atm of water-saturated air, mg/L: Garcia and
// Gordon (1992), their combined fit of the Benson and Krause data in ml/L,
// converted with 1.42905 mg/ml. T in degrees C, S practical salinity.
double GarciaGordon(double t, double s) {
    const double ts = std::log((298.15 - t) / (273.15 + t));
    const double a[6] = {2.00907, 3.22014, 4.05010, 4.94457, -0.256847, 3.88767};
    const double b[4] = {-6.24523e-3, -7.37614e-3, -1.03410e-2, -8.17083e-3};
    const double c0 = -4.88682e-7;
    double ln = 0;
    for (int i = 0; i < 6; ++i) ln += a[i] * std::pow(ts, i);
    for (int i = 0; i < 4; ++i) ln += s * b[i] * std::pow(ts, i);
    ln += c0 * s * s;
    return std::exp(ln) * 1.42905;
}

TEST(OxygenTest, ReferenceSolubilityReproducesPublishedFigures) {
    // The fit's own check value: 6.315 ml/L at 10 degrees C and salinity 35.
    EXPECT_NEAR(GarciaGordon(10, 35) / 1.42905, 6.315, 0.0005);
    // Fresh water at 760 mmHg (Standard Methods 4500-O, after Benson and Krause).
    const struct {
        double t, mgPerL;
    } fresh[] = {{0, 14.621}, {10, 11.288}, {20, 9.092}, {25, 8.263}, {30, 7.559}, {40, 6.412}};
    for (const auto& f : fresh) EXPECT_NEAR(GarciaGordon(f.t, 0), f.mgPerL, 0.001) << f.t << " C";
}

TEST(OxygenTest, ConcentrationAgreesWithPublishedSolubility) {
    // Water in equilibrium with air at 1013.25 hPa: the oxygen sensor reads
    // 0.2095 x (1013.25 hPa - vapour pressure). Our solubility is a fourth-
    // order fit in temperature with an empirical vapour pressure. In fresh
    // water it stays within 0.5 % of the published solubility from 0 to 40
    // degrees C (largest 0.41 %, at 40). The salinity correction is linear in
    // the fitted B(T) and drifts with salt and warmth: up to 1.4 % at
    // salinity 40 and 40 degrees C, so 1.5 % for saline water. Both lie
    // inside the 1-2 % accuracy of the oxygen sensors, and far inside what a
    // wrong coefficient would move.
    for (double t = 0; t <= 40; t += 1) {
        const double po2 = 0.2095 * (1013.25 - WaterVapourPressure(t));
        for (double s : {0.0, 5.0, 10.0, 20.0, 30.0, 35.0, 40.0}) {
            const double reference = GarciaGordon(t, s);
            const double tolerance = s == 0 ? 0.005 : 0.015;
            EXPECT_NEAR(OxygenConcentration(s, kAlreadySalinity, po2, kHpa, t, kCelsius), reference,
                        reference * tolerance)
                << t << " C, salinity " << s;
        }
    }
}

} // namespace

}  // namespace salinity_oxygen_test
