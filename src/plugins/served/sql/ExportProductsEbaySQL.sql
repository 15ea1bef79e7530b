SELECT
  p.product_id,
  pd.name AS products_name,
  p.status AS products_stock_status,
  p.sku AS products_sku,
  p.upc AS products_upc,
  p.weight AS products_weight,
  p.length AS products_length,
  p.width AS products_width,
  p.height AS products_depth,
  p.quantity AS products_quantity,
  pd.description AS products_description,
  p.price AS products_price_net,
  p.image AS products_image_url_1,
  p.image AS products_image_url_2,
  p.image AS products_image_url_3,
  p.image AS products_image_url_4,
  p.image AS products_image_url_5,
  p.image AS products_image_url_6,
  p.image AS products_image_url_7,
  p.image AS products_image_url_8,
  p.image AS products_image_url_9,
  p.image AS products_image_url_10,
  p.image AS products_image_url_11,
  p.image AS products_image_url_12,
  /*ADDIT_FIELDS*/
  m.name AS manufacturer_name
FROM /*PREFIX*/product p
  LEFT JOIN /*PREFIX*/product_description pd ON (pd.product_id = p.product_id AND pd.language_id = %d)
  LEFT JOIN /*PREFIX*/manufacturer m ON (m.manufacturer_id = p.manufacturer_id)
/*FILTER*/
GROUP BY p.product_id
ORDER BY p.product_id
