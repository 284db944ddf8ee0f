-- Demonstration code rows for an application folder made by scripts/run-suite:
-- a real installation receives its code tables from the service by
-- synchronisation, so that the project pages and member pages have something to
-- offer on a fresh folder. Made-up values; every row active.
-- Runs with the sqlite3 shell after schema.sql and seed.sql; running it again
-- changes nothing.

BEGIN;

INSERT OR IGNORE INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES
    ('CATEGORY_CODE', 'NE', 'NEW ERECTION', 'A'),
    ('CATEGORY_CODE', 'AA', 'ADDITION AND ALTERATION', 'A'),
    ('CATEGORY_CODE', 'RD', 'REDEVELOPMENT', 'A'),
    ('CLASSIFIED_CODE', 'RES', 'RESIDENTIAL', 'A'),
    ('CLASSIFIED_CODE', 'COM', 'COMMERCIAL', 'A'),
    ('CLASSIFIED_CODE', 'IND', 'INDUSTRIAL', 'A'),
    ('LAND_OWNERSHIP_CODE', 'PTE', 'PRIVATE LAND', 'A'),
    ('LAND_OWNERSHIP_CODE', 'STATE', 'STATE LAND', 'A'),
    ('MK_TS_CODE', 'MK01', 'MUKIM 01', 'A'),
    ('MK_TS_CODE', 'MK17', 'MUKIM 17', 'A'),
    ('MK_TS_CODE', 'TS21', 'TOWN SUBDIVISION 21', 'A'),
    ('MEMBER_ROLE_CODE', 'ARCH', 'ARCHITECT', 'A'),
    ('MEMBER_ROLE_CODE', 'PE', 'PROFESSIONAL ENGINEER', 'A'),
    ('MEMBER_ROLE_CODE', 'RS', 'REGISTERED SURVEYOR', 'A'),
    ('MEMBER_ROLE_CODE', 'DEV', 'DEVELOPER', 'A'),
    ('MEMBER_ROLE_CODE', 'OWN', 'OWNER', 'A'),
    ('QUALIFIED_PERSON_CODE', 'ARCH', 'Architect', 'A'),
    ('QUALIFIED_PERSON_CODE', 'PE', 'Professional Engineer', 'A'),
    ('LICENSED_PERSON_CODE', 'RS', 'Registered Surveyor', 'A'),
    ('PROJECT_PREFIX_CODE', 'ARCH', 'A', 'A'),
    ('PROJECT_PREFIX_CODE', 'PE', 'E', 'A'),
    ('PROJECT_PREFIX_CODE', 'RS', 'S', 'A');

INSERT OR IGNORE INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES
    ('R0001', 'ANG MO KIO AVENUE 3', 'A'),
    ('R0002', 'BEACH ROAD', 'A'),
    ('R0003', 'BUKIT TIMAH ROAD', 'A'),
    ('R0004', 'EAST COAST ROAD', 'A'),
    ('R0005', 'JALAN BESAR', 'A'),
    ('R0006', 'KALLANG ROAD', 'A'),
    ('R0007', 'MARINA BOULEVARD', 'A'),
    ('R0008', 'ORCHARD ROAD', 'A');

INSERT OR IGNORE INTO ZU_COUNTRY (DESCRIPTION, STATUS) VALUES
    ('Singapore', 'A'),
    ('Malaysia', 'A'),
    ('Brunei', 'A');

COMMIT;
